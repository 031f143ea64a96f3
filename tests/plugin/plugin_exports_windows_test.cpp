// The plug-in DLL: named after its indicator, loaded by the system's loader, with Execute found by its
// plain name and nothing of the runtime under any spelling. The export table itself is read by
// tests/windows/ExportTable.cmake.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

TEST(PluginFile, IsNamedAfterItsIndicator) {
    EXPECT_EQ(std::filesystem::path(ASI_PLUGIN_PATH).filename().string(), "ASI.dll");
}

TEST(PluginFile, LoadsWithLoadLibraryAndFindsExecuteByPlainName) {
    const std::wstring file = std::filesystem::absolute(ASI_PLUGIN_PATH).wstring();
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_NE(GetProcAddress(module, "Execute"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "_Execute"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "ASIBody"), nullptr);
    EXPECT_EQ(GetProcAddress(
                  module, "_Z7ASIBodyP12CSysFuncBaseRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);
    EXPECT_NE(FreeLibrary(module), 0);
}
