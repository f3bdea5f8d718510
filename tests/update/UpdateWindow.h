#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

// The self-update window's controls, found by the names its form gives them.
struct UpdateControls {
    explicit UpdateControls(const QWidget& window)
        : lbFile(window.findChild<QLabel*>("lbFile")), pbzeplo(window.findChild<QProgressBar*>("pbzeplo")),
          lbzeplot(window.findChild<QLabel*>("lbzeplot")), lbzeplod(window.findChild<QLabel*>("lbzeplod"))
    {}

    QLabel* lbFile;
    QProgressBar* pbzeplo;
    QLabel* lbzeplot;
    QLabel* lbzeplod;
};
