#include "data/catalogue_picture_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace data {

namespace {

// The file: the magic with the format version, the fields in the order of
// writeFields(), numbers in this machine's byte order, then a checksum of
// everything before it. A new field means a new version.
constexpr std::string_view kMagic = "TAMRIX-CATALOGUE-PICTURE";
constexpr std::uint32_t kFormatVersion = 2;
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
    void ids(const std::vector<std::int32_t>& values) {
        number(static_cast<std::uint64_t>(values.size()));
        bytes(std::string_view(reinterpret_cast<const char*>(values.data()),
                               values.size() * sizeof(std::int32_t)));
    }
    void bytes(std::string_view value) {
        checksum_.add(value);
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
        std::string_view rest = buffer_;
        while (!rest.empty()) {
            ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw systemError("write", file_);
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        buffer_.clear();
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
    std::optional<std::string> optionalText() {
        switch (number<std::uint8_t>()) {
            case 0:
                return std::nullopt;
            case 1:
                return text();
            default:
                throw std::runtime_error("unlesbarer Wert");
        }
    }
    std::vector<std::int32_t> ids() {
        auto count = number<std::uint64_t>();
        if (count > rest_.size() / sizeof(std::int32_t)) throw std::runtime_error("zu kurz");
        std::vector<std::int32_t> values(count);
        std::memcpy(values.data(), take(count * sizeof(std::int32_t)).data(),
                    count * sizeof(std::int32_t));
        return values;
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

// One title, written and read in one place: a field added to the records
// goes into both (and a new format version).
void writeRecord(PictureWriter& out, const CatalogueRecord& record) {
    out.number(record.id);
    out.optionalText(record.upperTitle);
    out.optionalText(record.isbn);
    out.optionalText(record.barcode);
    for (std::uint32_t hash : record.sortHashes) out.number(hash);
    for (const auto* field : {&record.title, &record.subtitle, &record.subtitle2, &record.keywords,
                              &record.subject, &record.authorName})
        out.optionalText(*field);
    out.number(static_cast<std::uint8_t>(record.authorId ? 1 : 0));
    out.number(record.authorId.value_or(0));
}

CatalogueRecord readRecord(PictureReader& in) {
    CatalogueRecord record;
    record.id = in.number<std::int32_t>();
    record.upperTitle = in.optionalText();
    record.isbn = in.optionalText();
    record.barcode = in.optionalText();
    for (std::uint32_t& hash : record.sortHashes) hash = in.number<std::uint32_t>();
    for (auto* field : {&record.title, &record.subtitle, &record.subtitle2, &record.keywords,
                        &record.subject, &record.authorName})
        *field = in.optionalText();
    bool hasAuthor = in.number<std::uint8_t>() != 0;
    auto authorId = in.number<std::int32_t>();
    if (hasAuthor) record.authorId = authorId;
    return record;
}

void writeFields(PictureWriter& out, const CataloguePictureHead& head,
                 const std::vector<CatalogueRecord>& records, const SortOrders& orders) {
    out.bytes(kMagic);
    out.number(kFormatVersion);
    out.text(head.database);
    out.text(head.columns);
    out.number(head.nextTransaction);
    out.number(head.watermark);
    out.number(head.authors);
    out.number(static_cast<std::uint64_t>(records.size()));
    for (const CatalogueRecord& record : records) writeRecord(out, record);
    out.number(static_cast<std::uint32_t>(kSortColumnCount));
    for (const auto& order : orders) out.ids(order);
}

CataloguePicture readFields(PictureReader& in) {
    if (in.take(kMagic.size()) != kMagic) throw std::runtime_error("kein Bild des Katalogindex");
    if (in.number<std::uint32_t>() != kFormatVersion) throw std::runtime_error("anderes Format");
    CataloguePicture picture;
    CataloguePictureHead& head = picture.head;
    head.database = in.text();
    head.columns = in.text();
    head.nextTransaction = in.number<std::int64_t>();
    head.watermark = in.number<std::int64_t>();
    head.authors = in.number<std::uint64_t>();
    auto count = in.number<std::uint64_t>();
    // A title takes at least its id, three markers and its hashes.
    constexpr std::size_t kSmallestRecord = sizeof(std::int32_t) + 3 + 4 * kSortColumnCount;
    if (count > in.remaining() / kSmallestRecord) throw std::runtime_error("zu kurz");
    picture.records.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        picture.records.push_back(readRecord(in));
        if (i > 0 && picture.records[i - 1].id >= picture.records[i].id)
            throw std::runtime_error("Titel nicht nach Nummern geordnet");
    }
    if (in.number<std::uint32_t>() != kSortColumnCount)
        throw std::runtime_error("andere Sortierspalten");
    for (auto& order : picture.orders) {
        order = in.ids();
        if (order.size() != count) throw std::runtime_error("Sortierung unvollständig");
    }
    if (!in.atEnd()) throw std::runtime_error("Daten nach dem Ende");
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

std::optional<CataloguePicture> readCataloguePicture(const std::filesystem::path& file,
                                                     std::string& why) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        why = errno == ENOENT ? "keins vorhanden"
                              : std::string("nicht lesbar: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "keine Datei";
        return std::nullopt;
    }
    ReadBuffer bytes(static_cast<std::size_t>(status.st_size));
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

}  // namespace data
