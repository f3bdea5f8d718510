// Leaks on purpose inside handlers that Qt's event dispatch runs (a timer
// and a mouse click on a button), then ends normally. The sanitizer build
// runs it with the project's leak suppressions and expects both leaks
// reported: a suppression that matched Qt's own frames would hide them.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Kept out of line so that the report names them.
[[gnu::noinline]] void LeakFromTimerHandler()
{
    char* dropped = new char[4321];
    std::memset(dropped, 1, 4321);
    std::printf("timer handler ran\n");
}

[[gnu::noinline]] void LeakFromClickHandler()
{
    char* dropped = new char[4322];
    std::memset(dropped, 2, 4322);
    std::printf("click handler ran\n");
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QPushButton button("Conectar");
    QObject::connect(&button, &QPushButton::clicked, [] { LeakFromClickHandler(); });
    button.show();
    QTimer::singleShot(0, [&button] {
        LeakFromTimerHandler();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTimer::singleShot(0, [] { QApplication::quit(); });
    });
    const int code = QApplication::exec();
    std::fflush(stdout);
    return code;
}
