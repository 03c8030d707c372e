/*
 * Opens, creates and ends Firebird attachments through the dispatcher of the client's master
 * interface, each engine call wrapped in fb::guarded, which hands the lambda a status wrapper.
 * attach and create build the same parameter block and connect to the string connectionString
 * derives from the same parameters. Embedded attaches take a shared lock on one process-wide
 * mutex, so they can run side by side, while attachBeforeLongRead takes it exclusively, so no
 * other embedded attach of this process starts while it attaches. The three ways of ending differ
 * in how much they ask of the database: detach talks to it, cutOff cancels on the client side,
 * abandon only resets the handle.
 */
#include "db/attachment.h"

#include <ibase.h>

#include <mutex>
#include <shared_mutex>

namespace db {

namespace {

// The database parameter block shared by attach and create.
fb::Owned<Firebird::IXpbBuilder> parameterBlock(fb::StatusWrapper* status,
                                                const AttachParams& params) {
    fb::Owned<Firebird::IXpbBuilder> dpb(
        fb::util()->getXpbBuilder(status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // An empty user or password is left out of the block rather than sent as an empty string.
    if (!params.user.empty()) dpb->insertString(status, isc_dpb_user_name, params.user.c_str());
    if (!params.password.empty())
        dpb->insertString(status, isc_dpb_password, params.password.c_str());
    dpb->insertString(status, isc_dpb_lc_ctype, "UTF8");
    // The host name decides the mode: embedded attaches are limited to the engine provider, and
    // the connect time-out is set only for a server.
    if (params.hostName.empty()) {
        // Embedded only: never fall back to a server that holds the file.
        dpb->insertString(status, isc_dpb_config, "Providers=Engine12");
    } else {
        dpb->insertInt(status, isc_dpb_connect_timeout, params.connectTimeout);
    }
    return dpb;
}

// Embedded attachments begin together, except one before a long read.
std::shared_mutex embeddedAttaching;

}  // namespace

std::string Attachment::connectionString(const AttachParams& params) {
    // An embedded database is named by its path alone; host "lib", port 3051 and database
    // "/data/cat.fdb" give "lib/3051:/data/cat.fdb", and port 0 gives "lib:/data/cat.fdb".
    if (params.hostName.empty()) return params.database;
    std::string text = params.hostName;
    if (params.port != 0) text += "/" + std::to_string(params.port);
    return text + ":" + params.database;
}

Attachment Attachment::attach(const AttachParams& params) {
    // The lock is deferred so that a remote attach takes none; once taken, the shared lock is held
    // until attachNow returns, so embedded attaches overlap each other but never an exclusive one.
    std::shared_lock<std::shared_mutex> embedded(embeddedAttaching, std::defer_lock);
    if (params.hostName.empty()) embedded.lock();
    return attachNow(params);
}

Attachment Attachment::attachBeforeLongRead(const AttachParams& params) {
    // Held exclusively for the whole attach, so it waits for running embedded attaches and holds
    // back new ones until it is attached.
    std::unique_lock<std::shared_mutex> alone(embeddedAttaching, std::defer_lock);
    if (params.hostName.empty()) alone.lock();
    return attachNow(params);
}

Attachment Attachment::attachNow(const AttachParams& params) {
    return fb::guarded([&](fb::StatusWrapper* status) {
        auto dpb = parameterBlock(status, params);
        std::string target = connectionString(params);
        Firebird::IProvider* provider = fb::master()->getDispatcher();
        fb::Ref<Firebird::IProvider> providerRef(provider);
        return Attachment(fb::Ref<Firebird::IAttachment>(provider->attachDatabase(
            status, target.c_str(), dpb->getBufferLength(status), dpb->getBuffer(status))));
    });
}

Attachment Attachment::create(const AttachParams& params, const CreateParams& options) {
    return fb::guarded([&](fb::StatusWrapper* status) {
        auto dpb = parameterBlock(status, params);
        // Create adds the page size, UTF8 as the database's default character set, dialect 3 and
        // forced writes to the attach block.
        dpb->insertInt(status, isc_dpb_page_size, static_cast<int>(options.pageSize));
        dpb->insertString(status, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(status, isc_dpb_sql_dialect, 3);
        dpb->insertInt(status, isc_dpb_force_write, options.forcedWrites ? 1 : 0);
        std::string target = connectionString(params);
        Firebird::IProvider* provider = fb::master()->getDispatcher();
        fb::Ref<Firebird::IProvider> providerRef(provider);
        return Attachment(fb::Ref<Firebird::IAttachment>(provider->createDatabase(
            status, target.c_str(), dpb->getBufferLength(status), dpb->getBuffer(status))));
    });
}

void Attachment::detach() {
    if (!handle_) return;
    try {
        fb::guarded([&](fb::StatusWrapper* status) { handle_->detach(status); });
        // On success forget clears the handle; on failure reset clears it and the error goes on,
        // so no handle is kept after detach either way.
        handle_.forget();
    } catch (...) {
        handle_.reset();
        throw;
    }
}

void Attachment::abandon() noexcept {
    handle_.reset();
}

void Attachment::cutOff() noexcept {
    if (!handle_) return;
    try {
        fb::guarded(
            [&](fb::StatusWrapper* status) { handle_->cancelOperation(status, fb_cancel_abort); });
    } catch (...) {
        // Closed already, or an engine in this process, which closes it below.
    }
    // Runs whether the cancel succeeded or threw, so the handle is always cleared.
    handle_.reset();
}

Transaction Attachment::startTransaction(TransactionMode mode) {
    std::string tpb = Transaction::parameterBlock(mode);
    return fb::guarded([&](fb::StatusWrapper* status) {
        return Transaction(fb::Ref<Firebird::ITransaction>(
            handle_->startTransaction(status, static_cast<unsigned>(tpb.size()),
                                      reinterpret_cast<const unsigned char*>(tpb.data()))));
    });
}

void Attachment::executeImmediate(Transaction& transaction, std::string_view sql) {
    fb::guarded([&](fb::StatusWrapper* status) {
        // Dialect 3 matches the dialect create gives new databases; no input or output messages
        // are passed.
        handle_->execute(status, transaction.handle(), static_cast<unsigned>(sql.size()),
                         sql.data(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace db
