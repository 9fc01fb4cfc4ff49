@echo off
echo Demo is installed. Uninstall.exe, beside this file, removes it.
