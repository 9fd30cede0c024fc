// A test suite that shares one desktop session (XSession, WaylandSession) among its tests:
// starting one takes seconds.
#pragma once

#include <gtest/gtest.h>

template <class Session>
class SessionSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { session_ = new Session; }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(session_->error(), ""); }

    static inline Session* session_ = nullptr;
};
