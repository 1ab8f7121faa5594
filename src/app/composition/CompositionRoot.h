#pragma once

#include <memory>

class KorvaneViewModel;

// Builds every service of the main program over the real platform stand-ins, hands them to
// a new controller and runs its start-up. Called once, on the main thread; the controller
// is the only holder of the services.
std::unique_ptr<KorvaneViewModel> makeKorvaneViewModel();
