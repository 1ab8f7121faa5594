#pragma once

#include <functional>
#include <memory>

class KorvaneViewModel;
class QObject;

// Builds every service of the main program over the real platform stand-ins and reads the
// stored history on a background task, so the main thread goes on serving (a second start
// is answered) however large the history is. Then, on the main thread, hands the services to
// a new controller, runs its start-up with that history and calls `ready` with it; nothing
// of that happens once `context` is gone. Nothing can reach the history before it is read:
// the controller is made only after. Called once, on the main thread; the controller is the
// only holder of the services.
void makeKorvaneViewModel(QObject *context, std::function<void(std::unique_ptr<KorvaneViewModel>)> ready);
