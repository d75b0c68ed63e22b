#include "app/dispatcher.h"

namespace qx {

std::string processDataFromXML(const std::string& doc, EnvMap&) { return doc; }

}  // namespace qx
