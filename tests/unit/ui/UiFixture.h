// UiFixture.h: a window list on the simulated platform, with helpers to read its buffers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Settings.h"
#include "ui/WindowList.h"
#include "ui/WindowOptions.h"
#include "zolv/sim/SimPlatform.h"

namespace zolv::test {

class UiFixture : public testing::Test {
protected:
    UiFixture() {
        // Queries open minimised by default; most tests want them in view.
        settings.options[Opt::IconifyQueries] = 0;
    }

    void OpenStatus() { status = windows.OpenWindow("Status Window"); }

    WindowRecord& Record(WindowId id) {
        WindowRecord* record = windows.FindWindowRecord(id);
        EXPECT_NE(record, nullptr);
        return *record;
    }

    std::vector<std::string> Lines(WindowId id) {
        std::vector<std::string> lines;
        const TextBuffer& buffer = Record(id).textBuffer;
        for (std::size_t i = 0; i < buffer.size(); ++i) lines.emplace_back(buffer[i].Text());
        return lines;
    }

    const sim::SimWindow& Shown(WindowId id) { return *sim.ui.Window(id); }

    sim::SimPlatform sim;
    Platform platform = sim.platform();
    Settings settings;
    WindowList windows{platform, settings};
    WindowId status;
};

}  // namespace zolv::test
