#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A fresh temporary folder for one test, removed afterwards.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path of a name inside the folder, as text.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Fixture giving each test its own Sandbox.
class SandboxedTest : public ::testing::Test {
protected:
    Sandbox sandbox;
};
