#!/usr/bin/env python3
"""The generated logs of test_install_log_predictions.py under fr_FR.UTF-8: ANSI code page 1252 with OEM 850, which lacks the euro, OE and the per mille sign."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import test_install_log_predictions as predictions  # noqa: E402


class GeneratedLogs(winetest.WineTestCase, predictions.GeneratedLogs):
    def test_check_predicts_what_the_exe_does_with_generated_logs(self):
        self.check_generated_logs()


if __name__ == "__main__":
    winetest.main(locale="fr_FR.UTF-8")
