#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/version/version.h"

#include <gtest/gtest.h>

namespace {

int FortyTwo()
{
    return 42;
}

TEST(Modules, LibrariesAreFoundOnlyByAbsolutePath)
{
    modules::Reset();
    const std::string path = modules::ProgramFolder() + "fake.dll";
    EXPECT_EQ(modules::Load(path), nullptr);
    modules::SImage image;
    image.procs["FortyTwo"] = reinterpret_cast<modules::PfnProc>(&FortyTwo);
    modules::Install(path, image);
    EXPECT_EQ(modules::Load("fake.dll"), nullptr);
    modules::HModule hmod = modules::Load(path);
    ASSERT_NE(hmod, nullptr);
    EXPECT_EQ(modules::LoadedCount(), 1);
    auto pfn = reinterpret_cast<int (*)()>(modules::GetProc(hmod, "FortyTwo"));
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(), 42);
    EXPECT_EQ(modules::GetProc(hmod, "Missing"), nullptr);
    modules::Free(hmod);
    EXPECT_EQ(modules::LoadedCount(), 0);
    EXPECT_EQ(modules::GetProc(hmod, "FortyTwo"), nullptr); // a freed handle answers nothing

    modules::Uninstall(path);
    EXPECT_EQ(modules::Load(path), nullptr);
    modules::Reset();
}

TEST(Modules, SystemFolderHoldsTheDirect3D12RuntimeWhilePresent)
{
    const std::string runtime = modules::SystemFolder() + "d3d12.dll";
    modules::HModule hmod = modules::Load(runtime);
    ASSERT_NE(hmod, nullptr);
    EXPECT_EQ(modules::GetProc(hmod, "D3D12CreateDevice"),
              reinterpret_cast<modules::PfnProc>(&d3d12::D3D12CreateDevice));
    modules::Free(hmod);
    d3d12::SetRuntimePresent(false);
    EXPECT_EQ(modules::Load(runtime), nullptr);
    d3d12::Reset();
}

TEST(Version, OnlyTheProgramFileCarriesTheBuildsResource)
{
    version::Reset();
    const std::string program = modules::ModuleFileName(nullptr);
    EXPECT_EQ(modules::ModuleFileName(reinterpret_cast<const void *>(&FortyTwo)), program);
    version::SVersionInfo info;
    ASSERT_TRUE(version::FReadFileVersionInfo(program, &info));
    EXPECT_EQ(info.fileVersionMS, 1u);
    std::u16string name;
    EXPECT_TRUE(version::FQueryString(info, "\\StringFileInfo\\040904b0\\ProductName", &name));
    EXPECT_EQ(name, u"Quillmarch");
    EXPECT_FALSE(version::FQueryString(info, "\\StringFileInfo\\04070000\\ProductName", &name));
    EXPECT_FALSE(version::FReadFileVersionInfo("/bin/sh", &info));
    version::RemoveProgramVersionInfo();
    EXPECT_FALSE(version::FReadFileVersionInfo(program, &info));
    version::Reset();
}

} // namespace
