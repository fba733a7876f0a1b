// A library that one test module needs and that is never where the loader could find it.
extern "C" int kumorial_test_gone_function()
{
    return 42;
}
