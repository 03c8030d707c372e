#include "data/catalogue_picture_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace data {

namespace {

// The file: the magic with the format version, the head, then the arrays of
// the index as it keeps them in memory (see writeFields()), so that reading
// is a copy of each; numbers in this machine's byte order, then a checksum
// of everything before it. A new field means a new version.
constexpr std::string_view kMagic = "TAMRIX-CATALOGUE-PICTURE";
constexpr std::uint32_t kFormatVersion = 3;
constexpr std::size_t kChecksumSize = sizeof(std::uint64_t);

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
    void optionalText(const std::optional<std::string>& value) {
        number(static_cast<std::uint8_t>(value ? 1 : 0));
        if (value) text(*value);
    }
    // A count, then the elements' bytes as they are in memory.
    template <class Element>
    void array(const std::vector<Element>& values) {
        static_assert(std::is_trivially_copyable_v<Element>);
        number(static_cast<std::uint64_t>(values.size()));
        bytes(std::string_view(reinterpret_cast<const char*>(values.data()),
                               values.size() * sizeof(Element)));
    }
    void array(std::string_view values) {
        number(static_cast<std::uint64_t>(values.size()));
        bytes(values);
    }
    void bytes(std::string_view value) {
        checksum_.add(value);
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
};

// Reads from the file's bytes; a read beyond them means a file cut short.
class PictureReader {
  public:
    explicit PictureReader(std::string_view bytes) : rest_(bytes) {}

    template <class Number>
    Number number() {
        Number value;
        std::memcpy(&value, take(sizeof value).data(), sizeof value);
        return value;
    }
    std::string text() { return std::string(take(number<std::uint32_t>())); }
    // An array as PictureWriter::array() wrote it, of count elements.
    template <class Element>
    void array(std::vector<Element>& values, std::size_t count) {
        if (number<std::uint64_t>() != count) throw std::runtime_error("Längen passen nicht");
        if (count > rest_.size() / sizeof(Element)) throw std::runtime_error("zu kurz");
        values.resize(count);
        std::memcpy(values.data(), take(count * sizeof(Element)).data(), count * sizeof(Element));
    }
    template <class Element>
    void array(std::vector<Element>& values) {
        auto count = number<std::uint64_t>();
        if (count > rest_.size() / sizeof(Element)) throw std::runtime_error("zu kurz");
        values.resize(count);
        std::memcpy(values.data(), take(count * sizeof(Element)).data(), count * sizeof(Element));
    }
    void array(std::string& values) {
        std::string_view taken = take(number<std::uint64_t>());
        values.assign(taken);
    }
    std::string_view take(std::size_t size) {
        if (size > rest_.size()) throw std::runtime_error("zu kurz");
        std::string_view taken = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return taken;
    }
    bool atEnd() const { return rest_.empty(); }
    std::size_t remaining() const { return rest_.size(); }

  private:
    std::string_view rest_;
};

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
    const std::size_t n = ids.size();
    // Rows by id: a table where the ids are dense enough, else a search.
    std::vector<std::int32_t> rowById;
    if (n > 0 && ids.front() >= 0 && static_cast<std::size_t>(ids.back()) < 4 * n) {
        rowById.assign(static_cast<std::size_t>(ids.back()) + 1, -1);
        for (std::size_t row = 0; row < n; ++row)
            rowById[static_cast<std::size_t>(ids[row])] = static_cast<std::int32_t>(row);
    }
    auto rowOf = [&](std::int32_t id) -> std::int32_t {
        if (!rowById.empty())
            return id >= 0 && static_cast<std::size_t>(id) < rowById.size()
                       ? rowById[static_cast<std::size_t>(id)]
                       : -1;
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        return it != ids.end() && *it == id ? static_cast<std::int32_t>(it - ids.begin()) : -1;
    };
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
    if (in.take(kMagic.size()) != kMagic) throw std::runtime_error("kein Bild des Katalogindex");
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

CataloguePicture readFields(PictureReader& in) {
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
    checkArrays(titles);
    SearchedColumns searched;
    for (TextColumn& column : searched.texts) {
        in.array(column.bytes);
        in.array(column.start, n + 1);
        in.array(column.null, n);
        checkStarts(column.start, column.bytes.size());
    }
    in.array(searched.authorIds, n);
    in.array(searched.authorIdNull, n);
    if (in.number<std::uint32_t>() != kSortColumnCount)
        throw std::runtime_error("andere Sortierspalten");
    SortOrders rows;
    for (auto& order : rows) in.array(order, n);
    if (!in.atEnd()) throw std::runtime_error("Daten nach dem Ende");
    picture.snapshot = std::make_shared<CatalogueSnapshot>(
        std::move(titles), std::move(searched), std::move(rows),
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

// Memory for the file's bytes in large pages where the system has them:
// a picture of a million titles is over 100 MB, and taking it in pages of
// 4 KB costs a fault each (about a second on a virtual machine).
class ReadBuffer {
  public:
    explicit ReadBuffer(std::size_t size) : size_(size) {
        if (size == 0) return;
        void* memory =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        ::madvise(memory, size, MADV_HUGEPAGE);
        data_ = static_cast<char*>(memory);
    }
    ~ReadBuffer() {
        if (data_) ::munmap(data_, size_);
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    char* data() { return size_ == 0 ? empty_ : data_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_;
    char* data_ = nullptr;
    char empty_[1] = {};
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
    ReadBuffer bytes(size);
    if (!bytes.data()) {
        why = "zu groß";
        return std::nullopt;
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            why = got < 0 ? std::string("nicht lesbar: ") + std::strerror(errno) : "zu kurz";
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (bytes.size() < kChecksumSize) {
        why = "zu kurz";
        return std::nullopt;
    }
    std::string_view body(bytes.data(), bytes.size() - kChecksumSize);
    Checksum checksum;
    checksum.add(body);
    std::uint64_t stored;
    std::memcpy(&stored, bytes.data() + body.size(), kChecksumSize);
    if (stored != checksum.value()) {
        why = "Prüfsumme falsch";
        return std::nullopt;
    }
    try {
        PictureReader in(body);
        return readFields(in);
    } catch (const std::exception& error) {
        why = error.what();
        return std::nullopt;
    }
}

std::optional<CataloguePictureHead> readCataloguePictureHead(const std::filesystem::path& file,
                                                             std::string& why) {
    std::size_t size = 0;
    FileDescriptor fd(openPicture(file, size, why));
    if (fd.get() < 0) return std::nullopt;
    // The head is the magic, the version, two short texts and three numbers.
    std::string bytes(std::min<std::size_t>(size, 64 * 1024), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::string("nicht lesbar: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    try {
        PictureReader in(std::string_view(bytes).substr(0, filled));
        return readHead(in);
    } catch (const std::exception& error) {
        why = error.what();
        return std::nullopt;
    }
}

}  // namespace data
