#pragma once

#include "client/DownloadRun.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The view of a run without a window: the grid as a map of cells, the
// status texts in order, the bar and the button as values.
class FakeView final : public TDownloadView {
public:
    void SetCell(int row, int column, const std::string& text) override { cells[{row, column}] = text; }
    void SelectRow(int row) override
    {
        if (selectFails)
            throw std::runtime_error("la fila no se puede seleccionar");
        selected.push_back(row);
    }
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    void SetProgressMax(int maximum) override { barMax = maximum; }
    void SetProgress(int position) override
    {
        EXPECT_LE(position, barMax);
        bar = position;
    }
    void SetStartButton(bool idle) override { buttonIdle = idle; }
    std::string Directory() const override { return folder; }

    std::string Cell(int row, int column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? "<no cell>" : found->second;
    }
    std::string Verified(int row) const { return Cell(row, TDownloadView::colVerified); }
    std::string Status() const { return status.empty() ? "" : status.back(); }

    std::map<std::pair<int, int>, std::string> cells;
    std::vector<int> selected;
    std::vector<std::string> status;
    int barMax = 100;
    int bar = 0;
    bool buttonIdle = true;
    std::string folder;
    // A window that fails while the run shows the file's row.
    bool selectFails = false;
};
