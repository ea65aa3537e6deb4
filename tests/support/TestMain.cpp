// The main of every suite executable. The suites of a folder share one
// executable, and CTest runs each test in a process of its own; two things
// still follow the suite file a test comes from:
// - Qt keeps a file dialog's last folder in the user's configuration, so
//   every suite file has a configuration folder of its own
//   (VL_TEST_CONFIG_PREFIX<file>.config, set by the build for CTest): a
//   dialog one suite leaves in an odd place never opens in another.
// - VL_TEST_FILE=<file> runs only the tests of that suite file (as
//   `make tsan` does), whatever else the executable holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// "tests/core/text_helpers_test.cpp" -> "text_helpers_test".
std::string FileStem(const char* path)
{
    std::string name = path ? path : "";
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Runs before any environment or suite is set up, after the filter has
// chosen the tests to run.
class ConfigFolderPerFile : public ::testing::EmptyTestEventListener {
public:
    explicit ConfigFolderPerFile(std::string prefix) : m_prefix(std::move(prefix)) {}

    void OnTestProgramStart(const ::testing::UnitTest& unit) override
    {
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite* suite = unit.GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count(); ++j) {
                const ::testing::TestInfo* info = suite->GetTestInfo(j);
                if (info->should_run()) {
                    const std::string folder = m_prefix + FileStem(info->file()) + ".config";
                    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
                    return;
                }
            }
        }
    }

private:
    std::string m_prefix;
};

// The names of every test of one suite file, as a gtest filter; empty when
// the executable holds no such file.
std::string FilterOfFile(const std::string& stem)
{
    std::string filter;
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo* info = suite->GetTestInfo(j);
            if (FileStem(info->file()) != stem)
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(info->test_suite_name()) + '.' + info->name();
        }
    }
    return filter;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* file = std::getenv("VL_TEST_FILE"); file && *file) {
        const std::string filter = FilterOfFile(file);
        if (filter.empty()) {
            std::fprintf(stderr, "%s holds no suite file %s\n", argv[0], file);
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    if (const char* prefix = std::getenv("VL_TEST_CONFIG_PREFIX"); prefix && *prefix)
        ::testing::UnitTest::GetInstance()->listeners().Append(new ConfigFolderPerFile(prefix));
    return RUN_ALL_TESTS();
}
