#!/usr/bin/env bash
# Runs the Vulkan device's tests as CI runs them: under an X server of xvfb-run, on Mesa's
# lavapipe alone, with the Khronos validation layer on. Any "Validation Error" the layer prints
# fails the run, as does a missing piece, named by the Debian package that brings it. With
# "sync" the layer's synchronisation validation is on too (its hazards are errors).
#   vulkan_test.sh TEST-PROGRAM GTEST-FILTER [SCREEN [sync]]
set -uo pipefail
program=$1
filter=$2
screen=${3:-1280x1024x24}
sync=${4:-}
lavapipe=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
layer=/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json
missing() {
    echo "FAILED: $1 is missing: install Debian's $2 (scripts/setup does)"
    exit 1
}
command -v xvfb-run >/dev/null || missing xvfb-run xvfb
command -v xauth >/dev/null || missing xauth xauth
command -v xwd >/dev/null || missing xwd x11-apps
command -v convert >/dev/null || missing "ImageMagick's convert" imagemagick
[ -f "$lavapipe" ] || missing "Mesa's lavapipe ($lavapipe)" mesa-vulkan-drivers
[ -f "$layer" ] || missing "the validation layer ($layer)" vulkan-validationlayers
output=$(mktemp)
settings=$(mktemp -d)
trap 'rm -rf "$output" "$settings"' EXIT
if [ "$sync" = sync ]; then
    echo "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT" \
        >"$settings/vk_layer_settings.txt"
    export VK_LAYER_SETTINGS_PATH=$settings/vk_layer_settings.txt
fi
VK_ICD_FILENAMES=$lavapipe VK_DRIVER_FILES=$lavapipe VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation \
    xvfb-run -a -s "-screen 0 $screen" "$program" --gtest_filter="$filter" >"$output" 2>&1
result=$?
cat "$output"
errors=$(grep -c "Validation Error" "$output")
if [ "$errors" -ne 0 ]; then
    echo "FAILED: the validation layer reported $errors errors"
    exit 1
fi
if ! grep -q "\[  PASSED  \] [1-9]" "$output"; then
    echo "FAILED: no test ran"
    exit 1
fi
exit $result
