/*
 * Hands a stored file's export to WritePlainContent, marking the target as a place the user chose
 * rather than a private one.
 */
#include "store/DocumentExport.h"

#include "store/PlainContent.h"

namespace borvik {

void WriteStoredFileOut(const std::string& Source, const std::string& Target, bool Compressed, bool Encrypted,
                        const std::string& DocumentName)
{
    WritePlainContent(Source, Target, SafeWriteTarget::UserChosen, Compressed, Encrypted, DocumentName);
}

}  // namespace borvik
