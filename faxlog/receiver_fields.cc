#include "faxlog/receiver_fields.h"

#include "platform/pc/utf8.h"

namespace trovane {

Text PrintableField(std::string_view bytes, size_t width) {
  size_t begin = 0;
  size_t end = bytes.size();
  while (begin < end && bytes[begin] == ' ') ++begin;
  while (end > begin && bytes[end - 1] == ' ') --end;
  Text out;
  size_t at = begin;
  while (at < end && out.size() < width) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += char(byte);
      ++at;
      continue;
    }
    // One "?" for one character of the sender's: a UTF-8 sequence as a
    // whole, any other byte alone (a cut sequence too, as it is all the
    // line has of it).
    size_t length = 1;
    if (byte >= 0x80) {
      const Utf8Char decoded = DecodeUtf8(bytes.substr(at, end - at));
      if (decoded.status == Utf8Char::kOk) length = decoded.length;
    }
    out += '?';
    at += length;
  }
  return out;
}

bool TwoDigits(std::string_view text, size_t at) {
  return at + 2 <= text.size() && text[at] >= '0' && text[at] <= '9' &&
         text[at + 1] >= '0' && text[at + 1] <= '9';
}

Text MonthDay(std::string_view text, size_t at) {
  Text date(text.substr(at, 2));
  date += '-';
  date += text.substr(at + 3, 2);
  return date;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace trovane
