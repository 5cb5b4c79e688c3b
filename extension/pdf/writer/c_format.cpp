/*
 * Formats printf-style text with full-stop decimals by giving the calling thread a C numeric
 * locale around vsnprintf. c_format and c_append collect their variable arguments and pass them to
 * c_vappend, which works under a ThreadCLocale guard. The guard restores the previous locale on
 * return, also when formatting fails.
 */
#include "pdf/writer/c_format.hpp"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace tavrin::ext::pdf {
namespace {

locale_t c_locale() {
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the "C" numeric conventions while it lives.
class ThreadCLocale {
 public:
  ThreadCLocale() : old_(c_locale() != static_cast<locale_t>(0) ? uselocale(c_locale()) : static_cast<locale_t>(0)) {}
  ~ThreadCLocale() {
    if (old_ != static_cast<locale_t>(0)) uselocale(old_);
  }
  ThreadCLocale(const ThreadCLocale&) = delete;
  ThreadCLocale& operator=(const ThreadCLocale&) = delete;

 private:
  locale_t old_;
};

}  // namespace

bool c_vappend(std::string& out, const char* format, va_list args) {
  ThreadCLocale guard;
  char small[256];
  va_list copy;
  // The first vsnprintf uses up its va_list, so it gets a copy and args stays fresh for a second
  // pass when the text has 256 bytes or more.
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return false;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return true;
  }
  const size_t start = out.size();
  // The extra byte takes the NUL that vsnprintf writes; the second resize drops it again.
  out.resize(start + static_cast<size_t>(n) + 1);
  std::vsnprintf(out.data() + start, static_cast<size_t>(n) + 1, format, args);
  out.resize(start + static_cast<size_t>(n));
  return true;
}

bool c_append(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = c_vappend(out, format, args);
  va_end(args);
  return ok;
}

std::string c_format(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  if (!c_vappend(out, format, args)) out.clear();
  va_end(args);
  return out;
}

}  // namespace tavrin::ext::pdf
