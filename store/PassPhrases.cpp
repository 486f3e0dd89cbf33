#include "store/PassPhrases.h"

#include "cipher/storedforms.h"

#include <cstdlib>

namespace borvik {

namespace {

// Chosen once for this program; changing it makes every encrypted body unreadable.
constexpr char kDefaultDocumentPassPhrase[] = "borvik-documents-7Qm2Xr9Lw4Tz";

std::string Setting(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

}  // namespace

std::string DocumentPassPhrase()
{
    return Setting("BORVIK_DOCUMENT_PASSPHRASE", kDefaultDocumentPassPhrase);
}

std::string StringPassPhrase()
{
    return Setting("BORVIK_STRING_PASSPHRASE", STRING_ENCRYPTION_KEY);
}

}  // namespace borvik
