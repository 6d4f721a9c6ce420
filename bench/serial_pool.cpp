// Qt's painting on the calling thread, for counting instructions: preloaded, with the steady
// clock, into korvath_count_stages under valgrind.
//
// Qt's raster painting splits a fill of more than about a hundred lines into bands and hands them
// to its GUI thread pool, then waits for all of them (its image conversions do the same). How
// many threads the pool starts for that depends on the processor count and on how the system
// schedules them, and whether a thread is still there for the next fill depends on the kernel's
// clock: an idle pool thread waits for work until a deadline 30 s on, which it takes from the
// steady clock and the kernel measures on its own. On a machine up for longer than the steady
// clock's start (1000 s) every such wait ends at once, the thread quits after each task and the
// next fill starts a new one, at some 23 000 instructions each: 82 of them in a window_log stage
// on a machine up for 20 minutes, 1 in the same stage at 9 minutes. Here the pool's tasks run at
// once on the thread that hands them over, in order: the painting's own instructions are counted,
// the same in every run, and no thread's.
//
// Qt Gui calls QThreadPool::start of Qt Core through its table of imports, so it finds the
// definition preloaded here; Qt Core's own calls of it stay within Qt Core. Up to Qt 6.5 the
// painting calls the overload that takes a std::function; from Qt 6.6 on, that one is gone and a
// template in the header wraps the task in a QRunnable for the other.
#include <QRunnable>
#include <QThreadPool>
#include <QtGlobal>

#include <functional>
#include <utility>

#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
void QThreadPool::start(std::function<void()> task, int /*priority*/) {
    std::move(task)();
}
#else
void QThreadPool::start(QRunnable* task, int /*priority*/) {
    if (task == nullptr) {
        return;
    }
    const bool delete_after = task->autoDelete();
    task->run();
    if (delete_after) {
        delete task;
    }
}
#endif
