/*
 * Both directions use the string pass phrase, so a value decrypts only under the phrase it was
 * encrypted with.
 */
#include "store/StringCipher.h"

#include "cipher/storedforms.h"
#include "store/PassPhrases.h"

namespace borvik {

std::string EncryptString(const std::string& Str)
{
    return EncipherConfigValue(StringPassPhrase(), Str);
}

std::string DecryptString(const std::string& Str)
{
    return DecipherConfigValue(StringPassPhrase(), Str);
}

}  // namespace borvik
