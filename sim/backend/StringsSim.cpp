// Text in the simulated user's language: names compared by the collation of the world's
// language (ICU's, as the language's own sorted lists order them), without regard to
// case. The only file of the simulator that uses ICU.
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <map>
#include <memory>

#include "platform/Strings.h"
#include "world/World.h"

namespace {

struct CollatorClose {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorClose>;

// The collator of a language tag at the strength that tells accents apart but not case,
// made once per thread and language (a collator is not shared between threads); none
// when ICU cannot make one, not even its root order.
UCollator* CollatorFor(const std::string& language) {
  thread_local std::map<std::string, Collator> collators;
  auto it = collators.find(language);
  if (it != collators.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  char locale[ULOC_FULLNAME_CAPACITY] = {};
  uloc_forLanguageTag(language.c_str(), locale, sizeof locale, nullptr, &status);
  Collator made;
  if (U_SUCCESS(status)) {
    // A language ICU does not know falls back to the root order.
    made.reset(ucol_open(locale, &status));
    if (U_FAILURE(status)) made.reset();
  }
  if (made) ucol_setStrength(made.get(), UCOL_SECONDARY);
  return collators.emplace(language, std::move(made)).first->second.get();
}

NSComparisonResult ByBytes(const std::string& a, const std::string& b) {
  const int order = a.compare(b);
  return order < 0 ? NSOrderedAscending : order > 0 ? NSOrderedDescending : NSOrderedSame;
}

}  // namespace

NSComparisonResult NSStringLocalizedCaseInsensitiveCompare(const std::string& a,
                                                           const std::string& b) {
  UCollator* collator = CollatorFor(sim::World::current().language);
  if (!collator) return ByBytes(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult order =
      ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                       static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return ByBytes(a, b);
  return order == UCOL_LESS      ? NSOrderedAscending
         : order == UCOL_GREATER ? NSOrderedDescending
                                 : NSOrderedSame;
}
