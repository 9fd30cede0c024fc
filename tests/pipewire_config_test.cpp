// The client configuration by the PipeWire library that runs: the real-time one of 0.3 where
// it exists, client.conf from the release that folded it in, whose warning every start on
// Debian 13 would otherwise print.
#include <gtest/gtest.h>

#include <string>

#include "pipewire_config.h"

TEST(PipeWireConfig, TheRealTimeConfigurationIsNamedByTheLibraryVersion)
{
    const struct {
        const char* version;
        std::string config;
    } cases[] = {
        {"0.3.65", "client-rt.conf"}, {"1.2.7", "client-rt.conf"},  {"1.3.80", "client-rt.conf"},
        {"1.3.81", "client.conf"},    {"1.4.2", "client.conf"},     {"2.0.0", "client.conf"},
        {"1.4", "client.conf"},       {"", "client.conf"},          {nullptr, "client.conf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(realTimeClientConfigFor(c.version), c.config) << (c.version ? c.version : "null");
}
