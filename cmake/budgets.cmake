# The size budgets of the two 32-bit images in bytes, checked after every link
# (scripts/check-budget.sh) and by the test windows.budget: the plain
# Uninstall.exe holds the unconfigured exe alone; the configurable one holds
# every configuration option, with about 2 KiB of room.
set(UNINSTALL_PLAIN_BUDGET 14336)
set(UNINSTALL_CONFIGURABLE_BUDGET 24576)
