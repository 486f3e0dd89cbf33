/*
 * Entry point that runs the registered frontend suites.
 */
#include "tests/frontend/support/FrontendTestSupport.h"

int main(int argc, char* argv[])
{
    return borvik::test::RunSuites(argc, argv);
}
