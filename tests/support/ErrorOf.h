#pragma once

#include <exception>
#include <string>

namespace borvik::test {

// The error text of the call, or "" when it did not raise.
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace borvik::test
