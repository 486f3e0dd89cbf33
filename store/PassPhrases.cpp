/*
 * Supplies the two pass phrases. Each is taken from its environment variable, or from a built-in
 * default, on the first call. It is then kept in a std::optional field of Shared(), so every later
 * call in the run answers the same text.
 */
#include "store/PassPhrases.h"

#include "cipher/storedforms.h"
#include "store/SharedState.h"

#include <cstdlib>

namespace borvik {

namespace {

// Chosen once for this program; changing it makes every encrypted body unreadable.
constexpr char kDefaultDocumentPassPhrase[] = "borvik-documents-7Qm2Xr9Lw4Tz";

const std::string& Setting(std::optional<std::string>& kept, const char* variable, const char* fallback)
{
    if (!kept) {
        const char* value = std::getenv(variable);
        kept = value && *value ? value : fallback;
    }
    return *kept;
}

}  // namespace

std::string DocumentPassPhrase()
{
    return Setting(Shared().DocumentPassPhrase, "BORVIK_DOCUMENT_PASSPHRASE", kDefaultDocumentPassPhrase);
}

std::string StringPassPhrase()
{
    return Setting(Shared().StringPassPhrase, "BORVIK_STRING_PASSPHRASE", STRING_ENCRYPTION_KEY);
}

}  // namespace borvik
