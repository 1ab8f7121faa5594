#pragma once

// The controller as the views name it: handed to them, never created by them.
#include "controller/KorvaneViewModel.h"

#include <QtQml/qqml.h>

struct KorvaneViewModelForeign {
    Q_GADGET
    QML_FOREIGN(KorvaneViewModel)
    QML_NAMED_ELEMENT(KorvaneViewModel)
    QML_UNCREATABLE("The controller is built by the composition root.")
};
