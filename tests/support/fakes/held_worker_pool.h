#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

// Occupies every thread of the global pool until release() (or destruction), so work handed to a worker
// cannot finish before the test has looked at what waits for it. On a loaded machine a worker could
// otherwise be done before the caller even suspends, and the wait the test checks would never happen.
//
// The semaphores are shared with the parked jobs: a job may still be inside acquire() after the test
// function has returned, so they must not live on the test's stack.
class HeldWorkerPool final {
public:
    HeldWorkerPool() : m_gates(std::make_shared<Gates>())
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_workers = pool->maxThreadCount();
        for (int i = 0; i < m_workers; ++i) {
            pool->start([gates = m_gates] {
                gates->started.release();
                gates->held.acquire();
            });
        }
        m_gates->started.acquire(m_workers);
    }
    ~HeldWorkerPool() { release(); }
    HeldWorkerPool(const HeldWorkerPool&) = delete;
    HeldWorkerPool& operator=(const HeldWorkerPool&) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gates->held.release(m_workers);
    }

private:
    struct Gates {
        QSemaphore held;
        QSemaphore started;
    };
    std::shared_ptr<Gates> m_gates;
    int m_workers = 0;
    bool m_released = false;
};
