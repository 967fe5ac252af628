// Uninstall module: the uninstall log and its reverse run.
