#pragma once
#include <QString>

// True when the HTML editing engine can start: its helper process and its
// resources are installed. `problem` names what is missing otherwise.
bool editingEngineAvailable(QString *problem = nullptr);
