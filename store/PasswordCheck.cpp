#include "store/PasswordCheck.h"

namespace borvik {

bool StartupPasswordMatches(const std::string& answer, const std::string& stored)
{
    return answer == stored;
}

}  // namespace borvik
