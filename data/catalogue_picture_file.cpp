#include "data/catalogue_picture_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "data/sorted_rows.h"

namespace data {

namespace {

// The file: the magic with the format version, the head, then the arrays of
// the index as it keeps them in memory (see writeFields()), so that reading
// is a copy of each; numbers in this machine's byte order, then a checksum
// of everything before it. A new field means a new version.
constexpr std::string_view kMagic = "TAMRIX-CATALOGUE-PICTURE";
constexpr std::uint32_t kFormatVersion = 3;
constexpr std::size_t kChecksumSize = sizeof(std::uint64_t);
// Each array's elements begin at a multiple of this in the file (after
// zero bytes), so that they are read in place.
constexpr std::size_t kAlignment = 8;
constexpr char kPadding[kAlignment] = {};

// A checksum of the bytes in four lanes of eight bytes, fast enough for a
// file of a few hundred megabytes; it finds a file cut short or changed by
// accident, not on purpose (the file is the program's own).
class Checksum {
  public:
    void add(std::string_view bytes) {
        while (!bytes.empty()) {
            std::size_t take = std::min(bytes.size(), sizeof block_ - filled_);
            std::memcpy(block_ + filled_, bytes.data(), take);
            filled_ += take;
            bytes.remove_prefix(take);
            if (filled_ == sizeof block_) {
                mixBlock(block_);
                filled_ = 0;
            }
            // Whole blocks straight from the input.
            while (filled_ == 0 && bytes.size() >= sizeof block_) {
                mixBlock(bytes.data());
                bytes.remove_prefix(sizeof block_);
            }
        }
    }

    std::uint64_t value() const {
        std::uint64_t tail[4] = {};
        std::memcpy(tail, block_, filled_);
        std::uint64_t result = total_ + filled_;
        for (int lane = 0; lane < 4; ++lane) result = mix(result ^ mix(lanes_[lane] ^ tail[lane]));
        return result;
    }

  private:
    static std::uint64_t mix(std::uint64_t value) {
        value *= 0x9E3779B97F4A7C15ull;
        return value ^ (value >> 29);
    }
    void mixBlock(const char* bytes) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes + 8 * lane, 8);
            lanes_[lane] = mix(lanes_[lane] ^ word) + word;
        }
        total_ += sizeof block_;
    }

    std::uint64_t lanes_[4] = {1, 2, 3, 4};
    char block_[32] = {};
    std::size_t filled_ = 0;
    std::uint64_t total_ = 0;
};

std::runtime_error systemError(const std::string& what, const std::filesystem::path& file) {
    return std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

// Writes through a buffer, adding every byte to the checksum.
class PictureWriter {
  public:
    PictureWriter(int fd, const std::filesystem::path& file) : fd_(fd), file_(file) {}

    template <class Number>
    void number(Number value) {
        bytes(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void text(std::string_view value) {
        number(static_cast<std::uint32_t>(value.size()));
        bytes(value);
    }
    // A count, then the elements' bytes as they are in memory, from a
    // multiple of kAlignment in the file on (after zero bytes).
    template <class Array>
    void array(const Array& values) {
        using Element = typename Array::value_type;
        static_assert(std::is_trivially_copyable_v<Element> && alignof(Element) <= kAlignment);
        number(static_cast<std::uint64_t>(values.size()));
        bytes(std::string_view(kPadding, (kAlignment - written_ % kAlignment) % kAlignment));
        bytes(std::string_view(reinterpret_cast<const char*>(values.data()),
                               values.size() * sizeof(Element)));
    }
    void bytes(std::string_view value) {
        checksum_.add(value);
        written_ += value.size();
        if (value.size() >= (1u << 20)) {  // large: straight from where it is
            flush();
            write(value);
            return;
        }
        buffer_ += value;
        if (buffer_.size() >= (1u << 20)) flush();
    }
    // The checksum, then everything to the disk.
    void finish() {
        std::uint64_t sum = checksum_.value();
        buffer_.append(reinterpret_cast<const char*>(&sum), sizeof sum);
        flush();
        if (::fsync(fd_) != 0) throw systemError("fsync", file_);
    }

  private:
    void flush() {
        write(buffer_);
        buffer_.clear();
    }
    void write(std::string_view rest) {
        while (!rest.empty()) {
            ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw systemError("write", file_);
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    int fd_;
    const std::filesystem::path& file_;
    std::string buffer_;
    Checksum checksum_;
    std::size_t written_ = 0;
};

// Asks for large pages for memory not touched yet: a million titles fill a
// few hundred megabytes, and taking them in pages of 4 KB costs a fault
// each (about a second on a virtual machine).
void adviseLargePages(void* memory, std::size_t size) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    auto address = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t begin = (address + kLargePage - 1) & ~(kLargePage - 1);
    std::uintptr_t end = (address + size) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads the file's body (all but the checksum) from its beginning, adding
// every byte to the checksum; a read beyond it means a file cut short. The
// arrays go straight from the file into their memory.
class PictureReader {
  public:
    PictureReader(int fd, std::size_t bodySize) : fd_(fd), rest_(bodySize) {}

    template <class Number>
    Number number() {
        Number value;
        take(&value, sizeof value);
        return value;
    }
    std::string text() { return bytes(number<std::uint32_t>()); }
    std::string bytes(std::size_t size) {
        if (size > rest_) throw std::runtime_error("zu kurz");
        std::string value(size, '\0');
        take(value.data(), size);
        return value;
    }
    // An array as PictureWriter::array() wrote it (of count elements where
    // given), into a new vector or string.
    template <class Array>
    void array(Array& values, std::optional<std::size_t> count = std::nullopt) {
        using Element = typename Array::value_type;
        auto size = number<std::uint64_t>();
        if (count && size != *count) throw std::runtime_error("Längen passen nicht");
        skip((kAlignment - offset_ % kAlignment) % kAlignment);
        if (size > rest_ / sizeof(Element)) throw std::runtime_error("zu kurz");
        values.reserve(size);
        adviseLargePages(values.data(), size * sizeof(Element));
        values.resize(size);
        take(values.data(), size * sizeof(Element));
    }
    bool atEnd() const { return rest_ == 0; }
    std::size_t remaining() const { return rest_; }
    std::uint64_t checksum() const { return checksum_.value(); }

  private:
    void skip(std::size_t size) {
        char padding[kAlignment];
        take(padding, size);
    }
    void take(void* into, std::size_t size) {
        if (size > rest_) throw std::runtime_error("zu kurz");
        // An empty array's memory, and the buffer before its first fill,
        // may be no address at all: nothing is copied from or to them.
        if (size == 0) return;
        auto* to = static_cast<char*>(into);
        std::size_t fromBuffer = std::min(size, buffered_.size());
        if (fromBuffer > 0) std::memcpy(to, buffered_.data(), fromBuffer);
        buffered_.remove_prefix(fromBuffer);
        if (fromBuffer < size) {
            if (size - fromBuffer >= sizeof buffer_)
                readFully(to + fromBuffer, size - fromBuffer);
            else
                fill(to + fromBuffer, size - fromBuffer);
        }
        checksum_.add(std::string_view(to, size));
        rest_ -= size;
        offset_ += size;
    }
    // The buffer refilled, then size bytes of it taken.
    void fill(char* to, std::size_t size) {
        std::size_t want = std::min(sizeof buffer_, rest_);
        readFully(buffer_, want);
        std::memcpy(to, buffer_, size);
        buffered_ = std::string_view(buffer_ + size, want - size);
    }
    void readFully(char* to, std::size_t size) {
        while (size > 0) {
            ssize_t got = ::read(fd_, to, size);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0)
                throw std::runtime_error(std::string("nicht lesbar: ") + std::strerror(errno));
            if (got == 0) throw std::runtime_error("zu kurz");
            to += got;
            size -= static_cast<std::size_t>(got);
        }
    }

    int fd_;
    std::size_t rest_;        // of the body, not taken yet
    std::size_t offset_ = 0;  // taken so far
    char buffer_[64 * 1024];
    std::string_view buffered_;
    Checksum checksum_;
};

// Whether the checksum at the end of the file is that of the rest: a
// picture found wrong while reading was then changed or cut short.
bool checksumMatches(int fd, std::size_t size) {
    if (size < kChecksumSize) return false;
    std::vector<char> chunk(1 << 20);
    Checksum checksum;
    std::size_t body = size - kChecksumSize;
    for (std::size_t at = 0; at < body;) {
        ssize_t got =
            ::pread(fd, chunk.data(), std::min(chunk.size(), body - at), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        checksum.add(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        at += static_cast<std::size_t>(got);
    }
    std::uint64_t stored = 0;
    if (::pread(fd, &stored, sizeof stored, static_cast<off_t>(body)) != sizeof stored)
        return false;
    return stored == checksum.value();
}

// Offsets of texts into a buffer of size bytes: from 0 on, never back.
void checkStarts(const std::vector<std::uint32_t>& start, std::size_t bytes) {
    if (start.front() != 0 || start.back() != bytes ||
        std::adjacent_find(start.begin(), start.end(), std::greater<>()) != start.end())
        throw std::runtime_error("Textgrenzen falsch");
}

// The arrays as the title table reads them: ids ascending, every offset
// within its buffer, each title followed by its NUL, codes of known rows.
void checkArrays(const TitleArrays& a) {
    if (std::adjacent_find(a.ids.begin(), a.ids.end(), std::greater_equal<>()) != a.ids.end())
        throw std::runtime_error("Titel nicht nach Nummern geordnet");
    checkStarts(a.titleStart, a.titles.size());
    for (std::size_t row = 0; row < a.ids.size(); ++row)
        if (a.titleStart[row + 1] == a.titleStart[row] || a.titles[a.titleStart[row + 1] - 1] != 0)
            throw std::runtime_error("Textgrenzen falsch");
    checkStarts(a.codeStart, a.codes.size());
    for (const CodeEntry& entry : a.codeIndex)
        if (entry.row < 0 || static_cast<std::size_t>(entry.row) >= a.ids.size())
            throw std::runtime_error("Codes falsch");
}

// Each column's order of the rows (records ascending by id), from the
// orders of their ids.
SortOrders orderRows(const std::vector<std::int32_t>& ids, const SortOrders& orders) {
    const RowsById rowOf(ids);
    SortOrders rows;
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        rows[c].reserve(orders[c].size());
        for (std::int32_t id : orders[c]) {
            std::int32_t row = rowOf(id);
            if (row < 0) throw std::runtime_error("Sortierung mit unbekanntem Titel");
            rows[c].push_back(row);
        }
    }
    return rows;
}

void writeHead(PictureWriter& out, const CataloguePictureHead& head) {
    out.bytes(kMagic);
    out.number(kFormatVersion);
    out.text(head.database);
    out.text(head.columns);
    out.number(head.nextTransaction);
    out.number(head.watermark);
    out.number(head.authors);
}

CataloguePictureHead readHead(PictureReader& in) {
    if (in.bytes(kMagic.size()) != kMagic) throw std::runtime_error("kein Bild des Katalogindex");
    if (in.number<std::uint32_t>() != kFormatVersion) throw std::runtime_error("anderes Format");
    CataloguePictureHead head;
    head.database = in.text();
    head.columns = in.text();
    head.nextTransaction = in.number<std::int64_t>();
    head.watermark = in.number<std::int64_t>();
    head.authors = in.number<std::uint64_t>();
    return head;
}

// The fields, written and read in one place each in the same order: a
// field added goes into both (and a new format version).
void writeFields(PictureWriter& out, const CataloguePictureHead& head,
                 const std::vector<CatalogueRecord>& records, const SortOrders& orders) {
    writeHead(out, head);
    TitleArrays titles(records);
    SortOrders rows = orderRows(titles.ids, orders);
    out.number(static_cast<std::uint64_t>(records.size()));
    out.array(titles.ids);
    out.array(titles.titles);
    out.array(titles.titleStart);
    out.array(titles.titleNull);
    out.array(titles.codes);
    out.array(titles.codeStart);
    out.array(titles.codeNull);
    out.array(titles.codeIndex);
    out.array(titles.sortHashes);
    titles = {};
    SearchedColumns searched(records);
    for (const TextColumn& column : searched.texts) {
        out.array(column.bytes);
        out.array(column.start);
        out.array(column.null);
    }
    out.array(searched.authorIds);
    out.array(searched.authorIdNull);
    out.number(static_cast<std::uint32_t>(kSortColumnCount));
    for (const auto& order : rows) out.array(order);
}

CataloguePicture readFields(PictureReader& in, std::uint64_t storedChecksum) {
    CataloguePicture picture;
    picture.head = readHead(in);
    auto count = in.number<std::uint64_t>();
    // A title takes at least its id, the bytes of its marks and its hashes.
    if (count > in.remaining() / (sizeof(std::int32_t) + 4 * kSortColumnCount))
        throw std::runtime_error("zu kurz");
    const std::size_t n = count;
    TitleArrays titles;
    in.array(titles.ids, n);
    in.array(titles.titles);
    in.array(titles.titleStart, n + 1);
    in.array(titles.titleNull, n);
    in.array(titles.codes);
    in.array(titles.codeStart, 2 * n + 1);
    in.array(titles.codeNull, 2 * n);
    in.array(titles.codeIndex);
    in.array(titles.sortHashes, n);
    SearchedColumns searched;
    for (TextColumn& column : searched.texts) {
        in.array(column.bytes);
        in.array(column.start, n + 1);
        in.array(column.null, n);
    }
    in.array(searched.authorIds, n);
    in.array(searched.authorIdNull, n);
    if (in.number<std::uint32_t>() != kSortColumnCount)
        throw std::runtime_error("andere Sortierspalten");
    SortOrders rows;
    for (auto& order : rows) in.array(order, n);
    if (!in.atEnd()) throw std::runtime_error("Daten nach dem Ende");
    if (in.checksum() != storedChecksum) throw std::runtime_error("Prüfsumme falsch");
    checkArrays(titles);
    for (const TextColumn& column : searched.texts) checkStarts(column.start, column.bytes.size());
    picture.snapshot =
        std::make_shared<CatalogueSnapshot>(std::move(titles), std::move(searched), std::move(rows),
                                            CatalogueSnapshot::Postings::Later);
    return picture;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failed close is seen.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace

void writeCataloguePicture(const std::filesystem::path& file, const CataloguePictureHead& head,
                           const std::vector<CatalogueRecord>& records, const SortOrders& orders) {
    // Named after the process: two programs sharing the data folder write
    // files of their own. One left by an earlier process of that number is
    // removed (unlink removes a link itself, not what it points to); O_EXCL
    // and O_NOFOLLOW then create a new file at that very path or fail. The
    // mode is the debug log's.
    std::filesystem::path temporary = file;
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    FileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw systemError("open", temporary);
    try {
        PictureWriter out(fd.get(), temporary);
        writeFields(out, head, records, orders);
        out.finish();
        if (!fd.close()) throw systemError("close", temporary);
        if (::rename(temporary.c_str(), file.c_str()) != 0) throw systemError("rename", file);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

namespace {

// Opens the picture (no link followed), a regular file, and gives its size;
// -1 with the reason in why when it cannot be read.
int openPicture(const std::filesystem::path& file, std::size_t& size, std::string& why) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "keins vorhanden"
                              : std::string("nicht lesbar: ") + std::strerror(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        why = "keine Datei";
        return -1;
    }
    size = static_cast<std::size_t>(status.st_size);
    return fd;
}

}  // namespace

std::optional<CataloguePicture> readCataloguePicture(const std::filesystem::path& file,
                                                     std::string& why) {
    std::size_t size = 0;
    FileDescriptor fd(openPicture(file, size, why));
    if (fd.get() < 0) return std::nullopt;
    std::uint64_t stored = 0;
    if (size < kChecksumSize ||
        ::pread(fd.get(), &stored, sizeof stored, static_cast<off_t>(size - kChecksumSize)) !=
            sizeof stored) {
        why = "zu kurz";
        return std::nullopt;
    }
    try {
        PictureReader in(fd.get(), size - kChecksumSize);
        return readFields(in, stored);
    } catch (const std::exception& error) {
        // A file changed or cut short may first show as wrong counts.
        why = checksumMatches(fd.get(), size) ? error.what() : "Prüfsumme falsch";
        return std::nullopt;
    }
}

std::optional<CataloguePictureHead> readCataloguePictureHead(const std::filesystem::path& file,
                                                             std::string& why) {
    std::size_t size = 0;
    FileDescriptor fd(openPicture(file, size, why));
    if (fd.get() < 0) return std::nullopt;
    try {
        PictureReader in(fd.get(), size);
        return readHead(in);
    } catch (const std::exception& error) {
        why = error.what();
        return std::nullopt;
    }
}

}  // namespace data
