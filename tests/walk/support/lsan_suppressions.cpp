// Leaks of the system's font configuration library, which Qt's font
// database keeps for the life of the process, are not ours to find.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
