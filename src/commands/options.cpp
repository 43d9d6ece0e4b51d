/*
 * Holds the storage of the option variables, which the commands share as plain globals.
 */
#include "commands/options.h"

namespace commands {

std::string OptKubeConfigPath;
std::string OptKubeContext;
std::string OptKubeTokenPath;
std::string OptKubeApiUrl;
bool Verbose = false;

bool IncludeOK = false;
bool OutputJson = false;
std::vector<std::string> Namespaces;
std::vector<std::string> ExcludedNamespaces;
std::string LabelSelector;
bool Perfdata = false;
int64_t RunTimeoutSeconds = 0;

int64_t ingressCertificateExpiresThresholdWarningDays = 21;
int64_t ingressCertificateExpiresThresholdCriticalDays = 14;
int64_t ingressProbeTimeoutSeconds = 10;

std::string ownNodeName;
std::string varLibKubeletPath;
std::string csiPVPluginPath;
// The zeros here and below stand only until the command tree is built, so code running earlier
// would see a limit of 0 percent.
int64_t usedPctWarning = 0;
int64_t usedPctCritical = 0;
int64_t statfsTimeoutSeconds = 10;

}  // namespace commands
