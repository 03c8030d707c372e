#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/attachment.h"
#include "db/connection.h"
#include "db/value.h"
#include "tests/support/temp_folder.h"

namespace dbtest {

enum class Engine { Embedded, Server };

// A catalogue database of our schema in a temp folder, with a small fixture:
// 95 titles (title 1 with every kind of value, title 2 without author,
// borrower, media type or publisher, titles 3 to 95 "Titel 003" ...), two
// readers, two authors, one publisher, two media types, one settings row.
//
// Embedded: created in this process as SYSDBA, so the web account TAMRIX
// has only the rights the schema grants. Server: created through the
// Firebird server on localhost by TAMRIX itself.
class TestCatalogue {
  public:
    explicit TestCatalogue(Engine engine = Engine::Embedded);

    // The web account's attachment parameters, and the same on a connection.
    db::AttachParams webAccount() const;
    void configure(db::Connection& connection) const;
    // The database owner on a connection (may end other attachments).
    void configureOwner(db::Connection& connection) const;

    // Runs a statement as the database's owner.
    void executeAsOwner(std::string_view sql, const std::vector<db::Value>& params = {});

    static bool serverReachable();

  private:
    db::AttachParams owner() const;
    static void apply(const db::AttachParams& params, db::Connection& connection);
    void fill(db::Attachment& attachment);

    testsupport::TempFolder folder_;
    Engine engine_;
    std::string path_;
};

// The web account's password: the program's default setting.
std::string webPassword();

// Tests that run on both engines: a catalogue and a connection of the web
// account to it. The server runs are skipped when no server listens.
class EngineTest : public testing::TestWithParam<Engine> {
  protected:
    void SetUp() override;

    std::unique_ptr<TestCatalogue> catalogue_;
    db::Connection connection_{"ZConnection1"};
};

std::string engineName(const testing::TestParamInfo<Engine>& info);

}  // namespace dbtest
