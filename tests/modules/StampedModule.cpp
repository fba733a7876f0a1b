// A module for the loader's tests, built in several variants: stamped as this build (by the
// stamp every module of the program carries) or as another, with no stamp, needing a
// library that cannot be found, or using data of a program it was not built for.
#include <QtGlobal>

#ifdef OTHER_STAMP
extern "C" Q_DECL_EXPORT const char kumorial_module_stamp[] = OTHER_STAMP;
#endif

#ifdef NEEDS_LIBRARY
extern "C" int kumorial_test_gone_function();
#endif

#ifdef USES_FOREIGN_DATA
extern "C" const int kumorial_data_of_another_build;
#endif

extern "C" Q_DECL_EXPORT int kumorial_test_entry()
{
#if defined(NEEDS_LIBRARY)
    return kumorial_test_gone_function();
#elif defined(USES_FOREIGN_DATA)
    return kumorial_data_of_another_build;
#else
    return 42;
#endif
}
