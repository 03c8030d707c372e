#include "db/connection.h"

#include <algorithm>

#include "db/attachment.h"
#include "db/query.h"

namespace db {

Connection::Connection(std::string name) : name_(std::move(name)) {}

Connection::~Connection() {
    closeQueries();
    for (Query* query : queries_) query->connection_ = nullptr;
    queries_.clear();
    if (attachment_) {
        try {
            attachment_->detach();
        } catch (...) {
        }
    }
}

bool Connection::connected() const {
    return attachment_ && attachment_->isAttached();
}

void Connection::connect() {
    if (connected()) return;
    if (beforeConnect_) beforeConnect_();
    AttachParams params{database_, hostName_, port_, user_, password_};
    attachment_ = std::make_unique<Attachment>(Attachment::attach(params));
    ++generation_;
    if (afterConnect_) afterConnect_();
}

void Connection::disconnect() {
    if (!connected()) return;
    if (beforeDisconnect_) beforeDisconnect_();
    closeQueries();
    auto attachment = std::move(attachment_);
    attachment->detach();
}

Attachment& Connection::attachment() {
    connect();
    return *attachment_;
}

void Connection::dropLostAttachment() noexcept {
    if (!attachment_) return;
    closeQueries();
    attachment_->abandon();
    attachment_.reset();
}

void Connection::bind(Query* query) {
    queries_.push_back(query);
}

void Connection::unbind(Query* query) {
    queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

void Connection::closeQueries() noexcept {
    for (Query* query : queries_) query->dropHandles();
}

}  // namespace db
