#pragma once
// Every option of orvasse: the variable its row binds, one line each with its flag. The rows
// (root, check, and each check's Register...Cmd) give the defaults and the help texts; building
// the command tree writes each default here.
#include <cstdint>
#include <string>
#include <vector>

namespace commands {

// orvasse, inherited by every command.
extern std::string OptKubeConfigPath;  // --kubeconfig, -k: the kubeconfig file to read
extern std::string OptKubeContext;     // --context: a context of it other than the current one
extern std::string OptKubeTokenPath;   // --kubetoken, -t: accepted and listed, read by nothing
extern std::string OptKubeApiUrl;      // --kubeapiurl, -H: the API server of the in-cluster configuration
extern bool Verbose;                   // --verbose, -v: progress lines and fuller descriptions

// check, inherited by every check.
extern bool IncludeOK;                               // --includeOk, -a: OK lines too
extern bool OutputJson;                              // --outputJson, -j: the JSON document, not plugin text
extern std::vector<std::string> Namespaces;          // --namespace, -n: only these, as given
extern std::vector<std::string> ExcludedNamespaces;  // --excludeNamespace: shell patterns to skip
extern std::string LabelSelector;                    // --selector, -l: sent with each list of checked objects
extern bool Perfdata;                                // --perfdata: performance data after the text
extern int64_t RunTimeoutSeconds;                    // --timeout: the limit of the whole run, 0 for none

// ingresses: the certificate's days left below which it is Warning or Critical, and the probe's limit.
extern int64_t ingressCertificateExpiresThresholdWarningDays;   // --ingressCertificateExpiresWarningThreshold
extern int64_t ingressCertificateExpiresThresholdCriticalDays;  // --ingressCertificateExpiresCriticalThreshold
extern int64_t ingressProbeTimeoutSeconds;  // --ingressProbeTimeout: each of connect, TLS handshake, HTTP exchange

// volumehealth.
extern std::string ownNodeName;        // --nodeName: this node, required
extern std::string varLibKubeletPath;  // --varPath: the kubelet's folder
extern std::string csiPVPluginPath;    // --csiPVPluginPath: the CSI plugin folder within it
extern int64_t usedPctWarning;         // --usedWarning: used percent of space or inodes above which Warning
extern int64_t usedPctCritical;        // --usedCritical: used percent of space or inodes above which Critical
extern int64_t statfsTimeoutSeconds;   // --statfsTimeout: the limit of each stat and statfs of a mount

}  // namespace commands
