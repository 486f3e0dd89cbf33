/*
 * Checks that both pass phrases are read from the environment once per run, and read again when a
 * new TestCabinet starts the next run.
 */
#include "store/PassPhrases.h"
#include "store/StringCipher.h"
#include "tests/support/TestCabinet.h"

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::test;

TEST(PassPhrases, AreReadOnceARunWhateverTheEnvironmentDoesLater)
{
    ScopedEnv strings("BORVIK_STRING_PASSPHRASE", "first string phrase");
    ScopedEnv documents("BORVIK_DOCUMENT_PASSPHRASE", "first document phrase");
    std::string stored;
    {
        TestCabinet run;
        stored = EncryptString("value");
        EXPECT_EQ(DocumentPassPhrase(), "first document phrase");
        ScopedEnv laterStrings("BORVIK_STRING_PASSPHRASE", "second string phrase");
        ScopedEnv laterDocuments("BORVIK_DOCUMENT_PASSPHRASE", "second document phrase");
        // EncryptString gives the same output for the same input within a run, so an equal result
        // shows the first phrase is still in use.
        EXPECT_EQ(EncryptString("value"), stored);
        EXPECT_EQ(DecryptString(stored), "value");
        EXPECT_EQ(DocumentPassPhrase(), "first document phrase");
    }
    // The next run reads them afresh.
    ScopedEnv nextStrings("BORVIK_STRING_PASSPHRASE", "second string phrase");
    ScopedEnv nextDocuments("BORVIK_DOCUMENT_PASSPHRASE", nullptr);
    TestCabinet next;
    EXPECT_NE(EncryptString("value"), stored);
    // With the document variable unset, a built-in default phrase is used.
    EXPECT_EQ(DocumentPassPhrase(), "borvik-documents-7Qm2Xr9Lw4Tz");
}
