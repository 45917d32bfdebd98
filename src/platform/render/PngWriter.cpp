/*
 * Writes an RGBA picture as a PNG, row by row, without holding the compressed result in memory.
 * Write pulls each row from the source, replaces it with its difference from the row above, and
 * feeds it to a Deflater, whose output leaves as IDAT chunks through the sink. The Deflater takes
 * any number of Add calls and then one Finish, which must come before the IEND chunk. A sink that
 * returns false stops the writing, and WriteFile then removes the file.
 */
#include "platform/render/PngWriter.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace engine {

namespace {

// --- Checksums ----------------------------------------------------------------------------

const std::array<uint32_t, 256>& CrcTable() {
  // Built on the first call; the language makes that initialisation thread-safe.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Inverting on entry and exit lets calls be chained: passing the result for one piece as crc for
// the next gives the checksum of both together, as Chunk does for type and data.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
  const auto& t = CrcTable();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// a is one plus the sum of the bytes and b the sum of every a, both modulo 65521. A single byte 1
// gives a = 2, b = 2 and the value 0x00020002.
struct Adler {
  uint32_t a = 1, b = 0;
  void Add(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t n = size < 5552 ? size : 5552;  // the longest run without overflow
      for (size_t i = 0; i < n; ++i) {
        a += data[i];
        b += a;
      }
      a %= 65521;
      b %= 65521;
      data += n;
      size -= n;
    }
  }
  uint32_t value() const { return (b << 16) | a; }
};

// --- Deflate with the fixed Huffman codes ----------------------------------------------------

constexpr int kWindow = 32768;
constexpr int kMaxMatch = 258;
constexpr int kMinMatch = 4;  // matches are found through 4-byte hashes
constexpr int kHashBits = 15;

// The smallest length for each length symbol; the extra bits add the rest. Length 14 falls to
// index 9: base 13, one extra bit holding 1.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The same scheme for distances: 300 falls to index 16, base 257, with seven extra bits holding
// 43.
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Huffman codes enter the stream from their top bit, while PutBits sends the lowest bit first, so
// codes are stored mirrored: 110 becomes 011.
uint32_t Reverse(uint32_t code, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
  return r;
}

struct Tables {
  // Literal/length symbol -> bit-reversed code and its length, as the stream wants them.
  std::array<uint16_t, 288> code{};
  std::array<uint8_t, 288> bits{};
  std::array<uint8_t, kMaxMatch + 1> lengthSymbol{};  // length -> index into kLengthBase
  std::array<uint8_t, 512> distSymbol{};              // see DistanceSymbol
  std::array<uint8_t, 30> distCode{};
  Tables() {
    for (int s = 0; s < 288; ++s) {
      uint32_t c;
      int n;
      if (s < 144) c = 0x30 + s, n = 8;
      else if (s < 256) c = 0x190 + (s - 144), n = 9;
      else if (s < 280) c = s - 256, n = 7;
      else c = 0xC0 + (s - 280), n = 8;
      code[s] = static_cast<uint16_t>(Reverse(c, n));
      bits[s] = static_cast<uint8_t>(n);
    }
    for (int i = 0; i < 29; ++i) {
      // Length 258 has a symbol of its own without extra bits, so the range that starts at 227
      // ends at 257.
      const int last = i == 28 ? 258 : kLengthBase[i + 1] - 1;
      for (int len = kLengthBase[i]; len <= last && len <= kMaxMatch; ++len) lengthSymbol[len] = static_cast<uint8_t>(i);
    }
    lengthSymbol[258] = 28;
    for (int d = 0; d < 30; ++d) {
      const int last = d == 29 ? kWindow : kDistBase[d + 1] - 1;
      for (int dist = kDistBase[d]; dist <= last; ++dist) {
        if (dist <= 256) distSymbol[dist - 1] = static_cast<uint8_t>(d);
        else distSymbol[256 + ((dist - 1) >> 7)] = static_cast<uint8_t>(d);
      }
      distCode[d] = static_cast<uint8_t>(Reverse(d, 5));
    }
  }
  // Distances up to 256 have a slot each; beyond that, 128 neighbours share one, which works
  // because the ranges there are whole blocks of 128. Distance 300 reads slot 256 + (299 >> 7) =
  // 258, and 32768 reads the last, 511.
  int DistanceSymbol(int dist) const { return dist <= 256 ? distSymbol[dist - 1] : distSymbol[256 + ((dist - 1) >> 7)]; }
};

const Tables& FixedTables() {
  static const Tables t;
  return t;
}

// Copied with memcpy because p may be unaligned.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Keeps the top 15 bits of the product, so the result always fits the 32768 entries of head_.
inline uint32_t Hash(uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); }

// Feeds the zlib stream of the IDAT chunks: bytes in, compressed bytes out through `emit`.
class Deflater {
 public:
  Deflater(size_t rowBytes, std::function<bool(const uint8_t*, size_t)> emit)
      : emit_(std::move(emit)), table_(FixedTables()) {
    // Room for the window, the bytes Compress holds back and one more row even after Slide. That
    // holds only while no Add passes more than rowBytes.
    buffer_.resize(std::max<size_t>(4 * kWindow, kWindow + 2 * rowBytes + 2 * kMaxMatch));
    head_.assign(size_t{1} << kHashBits, -1);
    const uint8_t header[2] = {0x78, 0x01};
    out_.insert(out_.end(), header, header + 2);
    // This block stays open across all Add calls until Finish ends it.
    PutBits(1 << 1, 3);  // BFINAL 0, BTYPE 01 (fixed codes), least significant bit first
  }

  bool Add(const uint8_t* data, size_t size) {
    // The checksum covers the bytes before compression.
    adler_.Add(data, size);
    if (end_ + size > buffer_.size()) Slide();
    std::memcpy(buffer_.data() + end_, data, size);
    end_ += size;
    Compress(false);
    return Drain(false);
  }

  bool Finish() {
    Compress(true);
    Symbol(256);          // end of this block
    PutBits(1 | (1 << 1), 3);  // a last, empty fixed block: BFINAL 1, BTYPE 01 ...
    Symbol(256);          // ... holding only its end
    // Fills the last byte with zero bits, since the trailer must start on a byte boundary: 3
    // pending bits get 5 more, 8 get none.
    if (nbits_ > 0) PutBits(0, (8 - nbits_ % 8) % 8);
    FlushBits();
    const uint32_t a = adler_.value();
    const uint8_t trailer[4] = {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                                static_cast<uint8_t>(a)};
    out_.insert(out_.end(), trailer, trailer + 4);
    return Drain(true);
  }

 private:
  // value must have no bits above count. Fewer than 32 bits are pending between calls and a call
  // adds at most 13, so the 64-bit buffer cannot overflow.
  void PutBits(uint32_t value, int count) {
    bitbuf_ |= static_cast<uint64_t>(value) << nbits_;
    nbits_ += count;
    if (nbits_ >= 32) FlushBits();
  }
  void FlushBits() {
    while (nbits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(bitbuf_));
      bitbuf_ >>= 8;
      nbits_ -= 8;
    }
  }
  void Symbol(int s) { PutBits(table_.code[static_cast<size_t>(s)], table_.bits[static_cast<size_t>(s)]); }
  // The order is fixed by the format: length symbol, its extra bits, distance code, its extra
  // bits. Extra bits are plain numbers and are not mirrored.
  void Match(int length, int distance) {
    const int l = table_.lengthSymbol[static_cast<size_t>(length)];
    Symbol(257 + l);
    if (kLengthExtra[l]) PutBits(static_cast<uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    const int d = table_.DistanceSymbol(distance);
    PutBits(table_.distCode[static_cast<size_t>(d)], 5);
    if (kDistExtra[d]) PutBits(static_cast<uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
  }

  // Keeps the last window before the current position and drops the rest.
  void Slide() {
    // keep counts the bytes dropped from the front: with pos_ at 100000 it is 67232, which leaves
    // 32768 bytes before pos_.
    const size_t keep = pos_ > static_cast<size_t>(kWindow) ? pos_ - kWindow : 0;
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    pos_ -= keep;
    end_ -= keep;
    // head_ holds stream positions, so moving base_ keeps its entries valid without rewriting
    // them.
    base_ += static_cast<int64_t>(keep);
  }

  void Compress(bool all) {
    // Between rows the last 262 bytes wait, so that a match can run on into the next row; Finish
    // passes true to use them up.
    const size_t limit = all ? end_ : (end_ > static_cast<size_t>(kMaxMatch + kMinMatch) ? end_ - kMaxMatch - kMinMatch : 0);
    const uint8_t* buf = buffer_.data();
    while (pos_ < limit) {
      int best = 0;
      int64_t from = 0;
      // Load32 needs four bytes; the last three or fewer go out as literals.
      if (end_ - pos_ >= static_cast<size_t>(kMinMatch)) {
        const uint32_t word = Load32(buf + pos_);
        int64_t& slot = head_[Hash(word)];
        const int64_t here = base_ + static_cast<int64_t>(pos_);
        const int64_t candidate = slot;
        slot = here;
        // The first test rejects both the -1 of an unused slot and positions that Slide has
        // dropped.
        if (candidate >= base_ && here - candidate <= kWindow && candidate < here) {
          const uint8_t* a = buf + (candidate - base_);
          // Different words can share a hash, so the bytes themselves must agree.
          if (Load32(a) == word) {
            // A match may run past pos_ into the bytes it describes: a run of equal bytes matches
            // at distance 1, and the decoder repeats them as it copies.
            const size_t most = std::min<size_t>(kMaxMatch, end_ - pos_);
            size_t n = kMinMatch;
            while (n < most && a[n] == buf[pos_ + n]) ++n;
            best = static_cast<int>(n);
            from = here - candidate;
          }
        }
      }
      if (best >= kMinMatch) {
        Match(best, static_cast<int>(from));
        // Positions inside the match are not entered in head_, so later searches do not find them.
        pos_ += static_cast<size_t>(best);
      } else {
        Symbol(buf[pos_]);
        ++pos_;
      }
    }
  }

  bool Drain(bool all) {
    if (!ok_) return false;
    // Output is gathered to at least 64 KiB per call of emit_, which makes one IDAT chunk; only
    // the last may be smaller. Once emit_ fails, ok_ stays false and nothing more is sent.
    if (out_.size() >= (1u << 16) || (all && !out_.empty())) {
      ok_ = emit_(out_.data(), out_.size());
      out_.clear();
    }
    return ok_;
  }

  std::function<bool(const uint8_t*, size_t)> emit_;
  const Tables& table_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
  int64_t base_ = 0;  // stream position of buffer_[0]
  // For each hash, the latest stream position entered for it, or -1.
  std::vector<int64_t> head_;
  std::vector<uint8_t> out_;
  uint64_t bitbuf_ = 0;
  int nbits_ = 0;
  Adler adler_;
  bool ok_ = true;
};

void PutBigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The length counts the data alone, while the checksum covers type and data. With size 0, as for
// IEND, data may be null because it is never read.
bool Chunk(const PngWriter::Sink& sink, const char type[4], const uint8_t* data, size_t size) {
  uint8_t head[8];
  PutBigEndian(head, static_cast<uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uint32_t crc = Crc(0, head + 4, 4);
  crc = Crc(crc, data, size);
  uint8_t tail[4];
  PutBigEndian(tail, crc);
  return sink(head, 8) && (size == 0 || sink(data, size)) && sink(tail, 4);
}

}  // namespace

bool PngWriter::Write(int width, int height, const RowSource& rows, const Sink& sink, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
    return fail("a " + std::to_string(width) + "x" + std::to_string(height) + " picture cannot be written as PNG");
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t ihdr[13];
  PutBigEndian(ihdr, static_cast<uint32_t>(width));
  PutBigEndian(ihdr + 4, static_cast<uint32_t>(height));
  ihdr[8] = 8;   // bits per channel
  ihdr[9] = 6;   // RGBA
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filters
  ihdr[12] = 0;  // not interlaced
  if (!sink(kSignature, 8) || !Chunk(sink, "IHDR", ihdr, sizeof ihdr)) return fail("the PNG could not be written");

  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> filtered(rowBytes + 1);
  // For the first row the format takes the row above as zeros.
  std::vector<uint8_t> previous(rowBytes, 0);
  Deflater deflate(rowBytes + 1, [&](const uint8_t* data, size_t size) { return Chunk(sink, "IDAT", data, size); });
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows(y);
    if (!row) return fail("row " + std::to_string(y) + " of the picture is missing");
    filtered[0] = 2;  // Up
    // The difference wraps modulo 256: 10 after 250 is stored as 16. Equal rows become zeros,
    // which compress into long matches.
    for (size_t i = 0; i < rowBytes; ++i) filtered[i + 1] = static_cast<uint8_t>(row[i] - previous[i]);
    // A copy is kept, so the source may reuse its buffer for the next row.
    std::memcpy(previous.data(), row, rowBytes);
    if (!deflate.Add(filtered.data(), filtered.size())) return fail("the PNG could not be written");
  }
  if (!deflate.Finish() || !Chunk(sink, "IEND", nullptr, 0)) return fail("the PNG could not be written");
  return true;
}

bool PngWriter::WriteFile(const std::filesystem::path& path, int width, int height, const RowSource& rows,
                          std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    if (error)
      *error = "Image '" + path.string() + "' cannot be created: " + std::error_code(errno, std::generic_category()).message();
    return false;
  }
  std::string why;
  const bool written = Write(
      width, height, rows, [&](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, file.get()) == size; },
      &why);
  // Closed by hand to see the result: buffered bytes are written here, so a full disk may show up
  // only now. release() keeps the unique_ptr from closing the file again.
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    if (error) *error = "Image '" + path.string() + "' could not be written completely" + (why.empty() ? "" : ": " + why);
    std::error_code ec;
    // The overload with ec does not throw if the removal fails.
    std::filesystem::remove(path, ec);  // no half picture is left behind
    return false;
  }
  return true;
}

}  // namespace engine
