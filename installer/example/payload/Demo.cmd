@echo off
echo Demo %~dp0 is installed. Uninstall.exe, beside this file, removes it.
