/*
 * Runs a worker thread that passes board pin states to the plug-ins and their commands back to the
 * boards. Entry repeats RunCycle until Delete sets the stop flag and joins; the destructor does
 * the same. RunCycle makes four passes, each under the mutex of the list it walks, and never holds
 * both mutexes at once.
 */
#include "BoardThread.h"

#include "IntegratorPlugin.h"
#include "PostProcessorPlugin.h"
#include "Project.h"
#include "platform/Tick.h"

BoardThread::BoardThread(Clock& clock) : clock_(clock) {}

BoardThread::~BoardThread() { Delete(); }

void BoardThread::Run()
{
    if (thread_.joinable()) return;
    // Cleared here so that Run works again after a Delete.
    stop_ = false;
    thread_ = std::thread([this] { Entry(); });
}

void BoardThread::Delete()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void BoardThread::Entry()
{
    while (!stop_.load()) {
        RunCycle();
        clock_.SleepMs(25);
    }
}

void BoardThread::RunCycle()
{
    // Read once, so every plug-in in this cycle sees the same pin states.
    const wxString pinText = TheProject.GetBoardPinStates();
    {
        wxMutexLocker l(ProcessorsMutex);
        for (size_t i = 0; i < TheProject.processors.GetCount(); ++i) {
            PostProcessorPlugin* p = TheProject.processors[i].plugin;
            if (p && p->UsesBoardPins()) p->SetPinStates(pinText);
        }
    }
    {
        wxMutexLocker l(IntegratorsMutex);
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) {
            IntegratorPlugin* p = TheProject.integrators[i].plugin;
            if (p) p->SetPinStates(pinText);
        }
    }
    {
        // Commands are collected only after both kinds of plug-in have received the new states.
        wxMutexLocker l(ProcessorsMutex);
        for (size_t i = 0; i < TheProject.processors.GetCount(); ++i) {
            PostProcessorPlugin* p = TheProject.processors[i].plugin;
            if (p && p->UsesBoardPins()) TheProject.ApplyBoardPinCommands(p->GetPinCommands());
        }
    }
    {
        wxMutexLocker l(IntegratorsMutex);
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) {
            IntegratorPlugin* p = TheProject.integrators[i].plugin;
            if (p) TheProject.ApplyBoardPinCommands(p->GetPinCommands());
        }
    }
}
