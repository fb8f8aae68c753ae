/*
 * Writes and reads the hand-off wire format. Every number is a 4-byte big-endian unsigned value.
 * `encode_handoff` computes the body size first, refuses bodies over `kHandoffMaxBody`, then
 * writes the size and the length-prefixed fields. The receiver checks the header with
 * `handoff_body_size` before reading the body, then parses the body with `Reader`. The parse fails
 * on any short field and on any trailing bytes.
 */
#include "handoff.hpp"

namespace shell {

namespace {

// Writes the most significant byte first: 258 becomes 00 00 01 02.
void put_u32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>((value >> 24) & 0xff));
  out.push_back(static_cast<char>((value >> 16) & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
  out.push_back(static_cast<char>(value & 0xff));
}

/// Reads the fields of a body front to back.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  // Fails without consuming anything when fewer than 4 bytes are left.
  bool u32(std::uint32_t& value) {
    if (data_.size() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data_[i]);
    data_.remove_prefix(4);
    return true;
  }

  // A length larger than what remains fails instead of reading past the end.
  bool text(std::string& value) {
    std::uint32_t size = 0;
    if (!u32(size) || size > data_.size()) return false;
    value.assign(data_.substr(0, size));
    data_.remove_prefix(size);
    return true;
  }

  bool done() const { return data_.empty(); }
  std::size_t left() const { return data_.size(); }

 private:
  std::string_view data_;
};

}  // namespace

// The size counts the argument count, the cwd length field and the cwd, plus 4 bytes and the text
// of each argument. For args {"a"} and cwd "/1" that is 4 + 4 + 2 + 5 = 15, so the whole message
// is 19 bytes. The casts below cannot truncate because the size is at most `kHandoffMaxBody`.
Result<std::string> encode_handoff(const Handoff& handoff) {
  std::size_t size = 4 + 4 + handoff.cwd.size();
  for (const std::string& arg : handoff.args) size += 4 + arg.size();
  if (size > kHandoffMaxBody) return fail("the argument list is too long to hand over");
  std::string out;
  out.reserve(kHandoffHeaderSize + size);
  put_u32(out, static_cast<std::uint32_t>(size));
  put_u32(out, static_cast<std::uint32_t>(handoff.args.size()));
  for (const std::string& arg : handoff.args) {
    put_u32(out, static_cast<std::uint32_t>(arg.size()));
    out += arg;
  }
  put_u32(out, static_cast<std::uint32_t>(handoff.cwd.size()));
  out += handoff.cwd;
  return out;
}

// Only exactly 4 bytes are accepted; the size limit stops a peer from announcing a body larger
// than any encoder would produce.
Result<std::uint32_t> handoff_body_size(std::string_view header) {
  std::uint32_t size = 0;
  Reader reader(header);
  if (header.size() != kHandoffHeaderSize || !reader.u32(size)) return fail("incomplete hand-off header");
  if (size > kHandoffMaxBody) return fail("hand-off message too large");
  return size;
}

Result<Handoff> decode_handoff_body(std::string_view body) {
  Reader reader(body);
  std::uint32_t count = 0;
  if (!reader.u32(count)) return fail("malformed hand-off message");
  // Every argument takes at least its length field.
  if (count > reader.left() / 4) return fail("malformed hand-off message");
  Handoff handoff;
  // The bound just above keeps this allocation proportional to the bytes actually received; with 8
  // bytes left, a count of 3 is rejected.
  handoff.args.resize(count);
  for (std::string& arg : handoff.args) {
    if (!reader.text(arg)) return fail("malformed hand-off message");
  }
  // `done` rejects trailing bytes, so the body must match the announced length exactly.
  if (!reader.text(handoff.cwd) || !reader.done()) return fail("malformed hand-off message");
  return handoff;
}

}  // namespace shell
