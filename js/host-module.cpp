// The host module has no program of its own (it links with --no-entry): JavaScript calls the C
// surface of AsiHost.h, which the link brings in from asi_host_capi as the module's exports.
