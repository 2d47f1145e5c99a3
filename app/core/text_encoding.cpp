/*
 * Validates UTF-8 by hand and converts between UTF-8 and GBK through iconv. Both conversions share
 * one loop, which grows the output buffer as needed and rejects the whole text on any invalid,
 * unconvertible or truncated sequence instead of substituting characters.
 */
#include "tunewright/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace tunewright {

namespace {

// Whole-text conversion; nothing on an invalid or unencodable character.
std::optional<std::string> convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // This is a first guess of twice the input plus 16 bytes. Each E2BIG doubles it, and done keeps
  // the bytes already written across resizes.
  out.resize(text.size() * 2 + 16);
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::size_t done = 0;
  bool ok = true;
  while (in_left > 0) {
    char* out_ptr = out.data() + done;
    std::size_t out_left = out.size() - done;
    const std::size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    done = out.size() - out_left;
    // Success ends the loop; so does in_left reaching 0.
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    ok = false;  // EILSEQ or EINVAL: a character that does not convert, or a cut one
    break;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  // Drops the unused tail of the buffer.
  out.resize(done);
  return out;
}

}  // namespace

// C0 80 decodes to 0 in two bytes and is rejected as overlong; ED A0 80 decodes to U+D800 and is
// rejected as a surrogate.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF.
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    i += length;
  }
  return true;
}

std::optional<std::string> utf8_to_gbk(std::string_view text) { return convert(text, "GBK", "UTF-8"); }

std::optional<std::string> gbk_to_utf8(std::string_view text) { return convert(text, "UTF-8", "GBK"); }

}  // namespace tunewright
