#pragma once

#include "support/MakerSite.h"
#include "support_qt/MainWindowTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The real main window on a settings file of the test's own, whose server
// settings point at one sample maker site shared by the suite; the scripted
// Ui answers the boxes and pumps Qt's events at every message point.
class ConnectTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { SuiteSite::Start(); }
    static void TearDownTestSuite() { SuiteSite::Stop(); }
    void SetUp() override;

    static const MakerSite& Site() { return SuiteSite::Get(); }
    // Shows a window on the test's settings file, started with these arguments.
    TMainForm& Create(std::vector<std::string> arguments = {});
    // Types the login fields.
    void TypeLogin(const std::string& serial, const std::string& email = MakerServer::kEmail,
                   const std::string& password = MakerServer::kPassword) const;
    // Scripts the server: a JSON array of fault rules.
    void Faults(const std::string& rulesJson) const { Site().Server().SetFaults(rulesJson); }
    // A reply of the configuration script for the file name.
    static std::string ReplyFor(const std::string& file, const std::string& body);

    // The site's request trail (see MakerSite::RequestTrail).
    static std::vector<std::string> RequestTrail() { return Site().RequestTrail(); }
    int CountRequests(const std::string& entry) const;

    // The rows of lbProg; the names and captions of the loaded groups.
    std::vector<std::string> Rows() const;
    std::vector<std::string> GroupNames() const;
    std::vector<std::string> GroupCaptions() const;

    // The not-connected state, edits enabled, the default cursor.
    void ExpectNotConnected() const;
    void ExpectCustomerConnected() const;
    void ExpectDemoConnected() const;
};

// The no-downloads message with the given text for "%s".
std::string NoDownloads(const std::string& which);
