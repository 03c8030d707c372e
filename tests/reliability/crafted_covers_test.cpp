// Covers built to cost, through the real program: a bitmap header of
// 1,078 bytes claiming 16384 × 2441 pixels, a JPEG of a few kB claiming
// 40 megapixels, and an 8 MB bitmap. Twelve visitors open each at once;
// the program's memory stays bounded, the crafted ones show no picture,
// the large one arrives as a small JPEG with a validator. Then 150 clients
// ask for the cover and never read the answer.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "common/picture.h"
#include "db/attachment.h"
#include "db/statement.h"
#include "tests/picture/picture_samples.h"
#include "tests/reliability/product_test.h"
#include "tests/reliability/sanitizer_build.h"

namespace reliability {
namespace {

// The sanitizer build of the program may hold this much more.
constexpr long kSanitizerAllowanceKb = kAddressSanitizerBuild ? 512 * 1024 : 0;

std::string noise(size_t bytes) {
    std::mt19937 random(7);
    std::string s(bytes, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// A JPEG of a few kB whose frame header claims width × height.
std::string jpegClaiming(int width, int height) {
    common::RgbImage image{48, 48, {}};
    std::string pixels = noise(48 * 48 * 3);
    image.pixels.assign(pixels.begin(), pixels.end());
    std::string jpeg = common::encodeJpeg(image, 95);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width);
            break;
        }
    return jpeg;
}

struct Cover {
    const char* name;
    int title;
    std::string bytes;
    bool shown;
};

std::vector<Cover> covers() {
    return {
        {"bitmap header claiming 16384 x 2441", 21, picture_samples::bitmapClaiming(16384, 2441, 8), false},
        {"JPEG claiming 8000 x 5000", 22, jpegClaiming(8000, 5000), false},
        {"8 MB bitmap", 23, picture_samples::bitmapClaiming(1672, 1672, 24, noise(1672 * 1672 * 3)), true},
    };
}

// The demo catalogue with the covers given to their titles.
std::filesystem::path catalogueWithCovers(const testsupport::TempFolder& folder) {
    std::filesystem::path path = folder / "covers.fdb";
    std::filesystem::copy_file(demoCatalogue(), path);
    db::Attachment attachment = db::Attachment::attach({path.string(), "", 0, "SYSDBA", ""});
    db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadWrite);
    for (const Cover& cover : covers()) {
        int image = 9000 + cover.title;
        db::Statement::prepare(attachment, transaction, "INSERT INTO Images (ID, IMAGE) VALUES (?, ?)")
            .execute(transaction, {std::int64_t{image}, db::Bytes{cover.bytes}});
        db::Statement::prepare(attachment, transaction, "UPDATE books SET IMAGEID = ? WHERE ID = ?")
            .execute(transaction, {std::int64_t{image}, std::int64_t{cover.title}});
    }
    transaction.commit();
    attachment.detach();
    return path;
}

// The address of the details page's cover, "" when it shows none.
std::string coverAddress(const std::string& html) {
    size_t at = html.find("id=\"IWImage2\"");
    size_t tagStart = html.rfind('<', at);
    std::string tag = html.substr(tagStart, html.find('>', at) - tagStart);
    size_t src = tag.find("src=\"");
    if (src == std::string::npos) return {};
    std::string address = tag.substr(src + 5, tag.find('"', src + 5) - src - 5);
    for (size_t amp; (amp = address.find("&amp;")) != std::string::npos;) address.erase(amp + 1, 4);
    return address;
}

class CraftedCovers : public testing::Test {
  protected:
    // The 150 silent clients all come from 127.0.0.1: above the default of
    // 40 connections a client, a new one was refused whenever the older
    // ones were all still busy, and its requests could not be sent.
    CraftedCovers()
        : product({.networkSettings = "MaxConnectionsPerClient=200\r\n",
                   .catalogue = catalogueWithCovers(folder)}) {}
    void SetUp() override { ASSERT_TRUE(product.serving()) << product.output(); }

    testsupport::TempFolder folder;
    ProductInstance product;
};

TEST_F(CraftedCovers, TwelveVisitorsAtOnceOnEachCostBoundedMemory) {
    long startKb = product.residentKb();
    for (const Cover& cover : covers()) {
        SCOPED_TRACE(cover.name);
        std::vector<std::string> addresses(12);
        std::vector<HttpAnswer> pictures(12);
        std::vector<std::thread> visitors;
        for (int v = 0; v < 12; ++v)
            visitors.emplace_back([&, v] {
                HttpVisitor visitor(product.port());
                visitor.loadPage();
                visitor.request("GET", "/titel/" + std::to_string(cover.title));
                visitor.loadPage();
                addresses[v] = coverAddress(visitor.html());
                if (!addresses[v].empty()) pictures[v] = visitor.request("GET", addresses[v]);
            });
        for (std::thread& t : visitors) t.join();
        for (int v = 0; v < 12; ++v) {
            ASSERT_EQ(!addresses[v].empty(), cover.shown) << v;
            if (!cover.shown) continue;
            EXPECT_EQ(pictures[v].status, 200);
            EXPECT_EQ(pictures[v].header("content-type"), "image/jpeg");
            EXPECT_FALSE(pictures[v].header("etag").empty());
            std::optional<common::RgbImage> sent = common::tryDecodeJpeg(pictures[v].body);
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->width, 340);
            EXPECT_EQ(sent->height, 340);
            EXPECT_LT(pictures[v].body.size(), 300'000u);
        }
    }
    long peakKb = product.peakResidentKb();
    std::printf("resident memory: %ld MB at start, peak %ld MB after 36 cover views\n",
                startKb / 1024, peakKb / 1024);
    // Before: 3.0 GB for twelve views of the first cover alone.
    EXPECT_LT(peakKb - startKb, 400 * 1024 + kSanitizerAllowanceKb);
}

TEST_F(CraftedCovers, ClientsThatNeverReadHoldOneSmallAnswerEach) {
    HttpVisitor visitor(product.port());
    visitor.loadPage();
    visitor.request("GET", "/titel/23");
    visitor.loadPage();
    std::string address = coverAddress(visitor.html());
    ASSERT_FALSE(address.empty());
    ASSERT_EQ(visitor.request("GET", address).status, 200);
    long beforeKb = product.residentKb();

    std::vector<int> silent;
    std::string request = "GET " + address + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                          visitor.cookie() + "\r\n\r\n";
    for (int i = 0; i < 150; ++i) {
        int fd = connectLoopback(product.port(), 0);
        ASSERT_GE(fd, 0);
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // Asked again and again on the same connection, never read.
        for (int again = 0; again < 4; ++again)
            ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(request.size()));
        silent.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long heldKb = product.residentKb() - beforeKb;
    std::printf("150 clients that never read: %ld MB more resident memory\n", heldKb / 1024);
    EXPECT_LT(heldKb, 100 * 1024);  // before: 1.06 GB with an 8 MB cover
    for (int fd : silent) ::close(fd);

    HttpVisitor next(product.port());
    EXPECT_EQ(next.loadPage().status, 200) << "the program serves on";
}

}  // namespace
}  // namespace reliability
