#include "ne/environ/renderparams.h"

// Kinds and defaults of the render-parameter rows, in row order.
const SRenderParamDefault CRenderParamBlock::s_adefault[kcRenderParamRow] = {
    {RPKIND_Float, true, {-8.0f}},                      // 0 Exposure
    {RPKIND_Float, false, {0.0f}},                      // 1 MidGrey
    {RPKIND_Bool, true, {1.0f}},                        // 2 ExposureAdaptation
    {RPKIND_Float, true, {320.0f}},                     // 3 ExposureAdaptationSpeed
    {RPKIND_Float, true, {1.0f}},                       // 4 LodAdjust
    {RPKIND_Float, true, {10.0f}},                      // 5 NearClip
    {RPKIND_Float, true, {1.0f}},                       // 6 DirectionalLight
    {RPKIND_Float, true, {1.0f}},                       // 7 AmbientLight
    {RPKIND_Float, true, {1.0f}},                       // 8 SkyBrightness
    {RPKIND_Float, true, {0.0f}},                       // 9 VolFogScattering
    {RPKIND_Float, true, {0.76f}},                      // 10 VolFogPhase
    {RPKIND_Float, true, {1.0f}},                       // 11 VolFogSunIntensity
    {RPKIND_Float, true, {0.0f}},                       // 12 VolFogLocalIntensity
    {RPKIND_Float, true, {1.0f}},                       // 13 VolFogAmbient
    {RPKIND_Rgb, true, {0.954f, 0.954f, 0.954f}},       // 14 VolFogAlbedo
    {RPKIND_Float, true, {0.0f}},                       // 15 VolFogHeightZ
    {RPKIND_Float, true, {2000.0f}},                    // 16 VolFogHeightFade
    {RPKIND_Float, true, {0.0f}},                       // 17 VolFogHeightAbove
    {RPKIND_Float, true, {1.0f}},                       // 18 VolFogHeightBelow
    {RPKIND_Float, true, {1.0f}},                       // 19 VolFogExpHeightStrength
    {RPKIND_Float, true, {200000.0f}},                  // 20 VolFogExpHeightZFade
    {RPKIND_Rgb, true, {0.502308f, 0.694935f, 1.0f}},   // 21 VolFogRayleighColor
    {RPKIND_Float, true, {1.0f}},                       // 22 VolFogRayleighStrength
    {RPKIND_Float, true, {0.0f}},                       // 23 VolFogRayleighDesat
    {RPKIND_Float, true, {1.0f}},                       // 24 VolFogMieStrength
    {RPKIND_Float, false, {0.0f}},                      // 25 DofFocusDepth
    {RPKIND_Float, true, {0.0f}},                       // 26 DofRadius
    {RPKIND_Float, true, {10000.0f}},                   // 27 DepthBlurStart
    {RPKIND_Float, true, {10000.0f}},                   // 28 DepthBlurFade
    {RPKIND_Float, true, {0.0f}},                       // 29 DepthBlurStrength
    {RPKIND_Float, true, {0.5f}},                       // 30 MotionBlurExposure
    {RPKIND_Float, true, {0.02f}},                      // 31 BloomScale
    {RPKIND_Float, true, {0.04f}},                      // 32 BloomScaleSky
    {RPKIND_Float, true, {0.0f}},                       // 33 BloomThreshold
    {RPKIND_Float, true, {0.0f}},                       // 34 BloomThresholdSky
    {RPKIND_Float, true, {0.0f}},                       // 35 BloomToe
    {RPKIND_Float, true, {0.0f}},                       // 36 BloomToeSky
    {RPKIND_Float, true, {0.0f}},                       // 37 Desat
    {RPKIND_Float, true, {0.5f}},                       // 38 VignetteX
    {RPKIND_Float, true, {0.5f}},                       // 39 VignetteY
    {RPKIND_Float, true, {0.5f}},                       // 40 VignetteWidth
    {RPKIND_Float, true, {1.0f}},                       // 41 ContrastLow
    {RPKIND_Float, true, {1.0f}},                       // 42 ContrastHigh
    {RPKIND_Float, true, {0.0f}},                       // 43 ContrastGreyPoint
    {RPKIND_Rgb, true, {0.0f, 0.0f, 0.0f}},             // 44 OverlayColor
    {RPKIND_Float, true, {0.0f}},                       // 45 OverlayOpacity
    {RPKIND_Vector, true, {0.0f, 0.0f, 0.0f}},          // 46 DirectionalOverride
    {RPKIND_Float, true, {0.0f}},                       // 47 Wetness
    {RPKIND_Float, true, {0.0f}},                       // 48 WetnessWall
    {RPKIND_Float, true, {0.0f}},                       // 49 WetnessPuddle
    {RPKIND_Float, true, {0.0f}},                       // 50 WetnessStreak
    {RPKIND_Float, true, {0.0f}},                       // 51 WetnessRipples
    {RPKIND_Float, true, {0.0f}},                       // 52 WetnessNoiseScale
    {RPKIND_Float, true, {0.0f}},                       // 53 WetnessNoiseSpeed
    {RPKIND_Float, true, {0.0f}},                       // 54 WetnessNoiseIntensity
    {RPKIND_Float, true, {0.0f}},                       // 55 WetnessNoisePuddleIntensity
    {RPKIND_Bool, true, {0.0f}},                        // 56 DisableSMAA
    {RPKIND_Float, true, {0.0f}},                       // 57 FilmGrain
    {RPKIND_Float, true, {0.0f}},                       // 58 HallucinationStrength
    {RPKIND_Float, true, {0.0f}},                       // 59 HallucinationSpeed
    {RPKIND_Float, true, {0.0f}},                       // 60 HallucinationDesat
    {RPKIND_Float, true, {0.0f}},                       // 61 HallucinationTurbidity
    {RPKIND_Float, true, {0.0f}},                       // 62 HallucinationEdgeTurbidity
    {RPKIND_Float, true, {0.0f}},                       // 63 CharacterSnowLayer
    {RPKIND_Float, true, {0.0f}},                       // 64 SsrOpacity
    {RPKIND_Float, true, {0.5f}},                       // 65 SsrNormalStrength
    {RPKIND_Float, true, {-3.0f}},                      // 66 ExposureMin
    {RPKIND_Float, true, {5.0f}},                       // 67 ExposureMax
    {RPKIND_Float, true, {1.0f}},                       // 68 AmbientSpecular
    {RPKIND_Float, true, {1.0f}},                       // 69 SkyBounceScale
    {RPKIND_Float, true, {1.0f}},                       // 70 SunBounceScale
    {RPKIND_Float, true, {0.9f}},                       // 71 ExposureHistogramMin
    {RPKIND_Float, true, {0.95f}},                      // 72 ExposureHistogramMax
    {RPKIND_Float, true, {1.0f}},                       // 73 TaaLuminanceFilterStrength
    {RPKIND_Float, true, {0.0f}},                       // 74 CloudDirLightMin
    {RPKIND_Bool, true, {1.0f}},                        // 75 AmbientFakeWallBounce
    {RPKIND_Bool, true, {1.0f}},                        // 76 AmbientFakeGroundBounce
    {RPKIND_Float, true, {1.0f}},                       // 77 AmbientSkyBrightness
    {RPKIND_Float, true, {1.0f}},                       // 78 Bloom1
    {RPKIND_Float, true, {1.0f}},                       // 79 Bloom2
    {RPKIND_Float, true, {1.0f}},                       // 80 Bloom3
    {RPKIND_Float, true, {1.0f}},                       // 81 Bloom4
    {RPKIND_Float, true, {1.0f}},                       // 82 Bloom5
    {RPKIND_Float, true, {100000.0f}},                  // 83 SunBrightness
    {RPKIND_Float, true, {0.0f}},                       // 84 SunEmissiveBias
    {RPKIND_Float, true, {1.0f}},                       // 85 MoonBrightness
    {RPKIND_Float, true, {0.0f}},                       // 86 MoonEmissiveBias
    {RPKIND_Float, true, {0.0f}},                       // 87 StarEmissiveBias
    {RPKIND_Vector, true, {0.0f, 0.0f, 0.0f}},          // 88 MoonDirectionalOverride
    {RPKIND_Float, true, {0.0f}},                       // 89 PurkinjeExposure
    {RPKIND_Float, true, {1.0f}},                       // 90 PurkinjeStrength
    {RPKIND_Float, true, {1.0f}},                       // 91 HdrTonemapContrastLow
    {RPKIND_Float, true, {1.0f}},                       // 92 HdrTonemapContrastHigh
    {RPKIND_Float, true, {-2.5f}},                      // 93 HdrTonemapMidPoint
    {RPKIND_Float, true, {1.0f}},                       // 94 HdrTonemapDetailStrength
    {RPKIND_Float, true, {-2.0f}},                      // 95 PurkinjeExposureMax
    {RPKIND_Float, true, {2.0f}},                       // 96 ExposureHighlightTarget
    {RPKIND_Vector, true, {0.0f, -15.0f, 65.0f}},       // 97 RimLightDir1
    {RPKIND_Vector, true, {0.0f, -15.0f, -65.0f}},      // 98 RimLightDir2
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 99 RimLightRgb1
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 100 RimLightRgb2
    {RPKIND_Float, true, {0.35f}},                      // 101 RimLightCharacterScale
    {RPKIND_Float, true, {500.0f}},                     // 102 RimLightCharacterDistMin
    {RPKIND_Float, true, {2000.0f}},                    // 103 RimLightCharacterDistMax
    {RPKIND_Float, true, {200.0f}},                     // 104 NearStippleDist
    {RPKIND_Float, true, {100.0f}},                     // 105 NearStippleDistClose
    {RPKIND_Bool, true, {0.0f}},                        // 106 DisableNearStippleFade
    {RPKIND_Bool, true, {0.0f}},                        // 107 DepthBlurEnvironmentOnly
    {RPKIND_Vector, true, {-1.0f, -1.0f, 0.0f}},        // 108 WindDirection
    {RPKIND_Float, true, {1.0f}},                       // 109 WindSpeed
    {RPKIND_Float, true, {0.1f}},                       // 110 GustVarianceRate
    {RPKIND_Float, true, {1.0f}},                       // 111 GustAmplitude
    {RPKIND_Float, true, {1.0f}},                       // 112 GustTravelSpeed
    {RPKIND_Float, true, {1.0f}},                       // 113 GustDensity
    {RPKIND_Vector, true, {2500.0f, 2500.0f, 0.0f}},    // 114 GustMapScale
    {RPKIND_Float, true, {0.5f}},                       // 115 GustMinimumHighFreq
    {RPKIND_Vector, true, {50000.0f, 100000.0f, 0.0f}}, // 116 GustMapScaleHighFreq
    {RPKIND_Float, true, {0.5f}},                       // 117 GustTravelSpeedHighFreq
    {RPKIND_Float, true, {5.0f}},                       // 118 MoonSize
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 119 MoonLightColor
    {RPKIND_Float, true, {0.0f}},                       // 120 MoonHsvHue
    {RPKIND_Float, true, {0.0f}},                       // 121 MoonHsvSaturation
    {RPKIND_Float, true, {0.0f}},                       // 122 MoonHsvValue
    {RPKIND_Rgb, false, {1.0f, 1.0f, 1.0f}},            // 123 SunLightColor
    {RPKIND_Float, true, {1.0f}},                       // 124 CloudTimeScale
    {RPKIND_Int, true, {4.0f}},                         // 125 SpotlightShadowMax
    {RPKIND_Float, true, {1.0f}},                       // 126 SunSize
    {RPKIND_Float, true, {0.5f}},                       // 127 SkyPolarization
    {RPKIND_Float, false, {0.0f}},                      // 128 WindTimeOverride
    {RPKIND_Float, false, {0.0f}},                      // 129 GustTimeOverride
    {RPKIND_Vector, false, {0.0f, 0.0f, 0.0f}},         // 130 GustOffsetOverride
    {RPKIND_Vector, false, {0.0f, 0.0f, 0.0f}},         // 131 GustOffsetHighFreqOverride
    {RPKIND_Float, true, {0.0f}},                       // 132 TerrainGrassSpecFadeStart
    {RPKIND_Float, true, {5000.0f}},                    // 133 TerrainGrassSpecFadeEnd
    {RPKIND_Float, true, {1.0f}},                       // 134 TerrainGrassSpecNearValue
    {RPKIND_Float, true, {0.0f}},                       // 135 TerrainGrassSpecFarValue
    {RPKIND_Float, true, {0.0f}},                       // 136 WindZVelocity
    {RPKIND_Float, true, {0.0f}},                       // 137 VolFogDirLightMin
    {RPKIND_Bool, true, {1.0f}},                        // 138 DepthBlurEnableSkyBlur
    {RPKIND_Float, false, {0.0f}},                      // 139 SweatTimeOverride
    {RPKIND_Float, true, {0.0f}},                       // 140 PurkinjeShiftHue
    {RPKIND_Float, true, {0.0f}},                       // 141 PurkinjeShiftSaturation
    {RPKIND_Float, true, {1.0f}},                       // 142 FixedEyeReflection
    {RPKIND_Float, true, {100.0f}},                     // 143 CloudEarthRadius
    {RPKIND_Float, true, {6370.0f}},                    // 144 CloudEarthRadiusParallax
    {RPKIND_Float, true, {0.25f}},                      // 145 DirectionalBoostAmbient
    {RPKIND_Float, true, {0.25f}},                      // 146 DirectionalBoostBounce
    {RPKIND_Float, true, {30.0f}},                      // 147 DirectionalHorizonAngleMin
    {RPKIND_Float, true, {2.0f}},                       // 148 DirectionalHorizonFalloff
    {RPKIND_Float, false, {15.0f}},                     // 149 TerrainPomDepth
    {RPKIND_Float, true, {1.5f}},                       // 150 SunFlareIntensity
    {RPKIND_Float, true, {1.5f}},                       // 151 SunFlareSize
    {RPKIND_Float, true, {1.5f}},                       // 152 MoonFlareIntensity
    {RPKIND_Float, true, {1.5f}},                       // 153 MoonFlareSize
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 154 SunFlareTint
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 155 MoonFlareTint
    {RPKIND_Float, true, {0.0f}},                       // 156 WetnessCharacter
    {RPKIND_Float, true, {1.0f}},                       // 157 CloudBrightness
    {RPKIND_Float, true, {1.0f}},                       // 158 VolFogBrightness
    {RPKIND_Float, true, {0.0f}},                       // 159 DirectionalRayleighDesat
    {RPKIND_Vector, true, {0.0f, 0.0f, 0.0f}},          // 160 RadialBlurCenter
    {RPKIND_Float, true, {0.0f}},                       // 161 RadialBlurMinRadius
    {RPKIND_Float, true, {0.5f}},                       // 162 RadialBlurEllipseXyRatio
    {RPKIND_Float, true, {0.0f}},                       // 163 RadialBlurStrength
    {RPKIND_Float, true, {1.0f}},                       // 164 RadialBlurMax
    {RPKIND_Vector, true, {0.0f, 0.0f, 0.0f}},          // 165 RadialContrastCenter
    {RPKIND_Float, true, {0.0f}},                       // 166 RadialContrastRadius
    {RPKIND_Float, true, {0.0f}},                       // 167 RadialContrastFalloff
    {RPKIND_Float, true, {2.0f}},                       // 168 RadialContrastFalloffPower
    {RPKIND_Float, true, {0.5f}},                       // 169 RadialContrastEllipseXyRatio
    {RPKIND_Float, true, {1.0f}},                       // 170 RadialContrastLow
    {RPKIND_Float, true, {1.0f}},                       // 171 RadialContrastHigh
    {RPKIND_Float, true, {0.0f}},                       // 172 RadialContrastGreyPoint
    {RPKIND_Vector, true, {0.0f, 0.0f, 0.0f}},          // 173 RadialBrightnessCenter
    {RPKIND_Float, true, {0.0f}},                       // 174 RadialBrightnessRadius
    {RPKIND_Float, true, {0.5f}},                       // 175 RadialBrightnessEllipseXyRatio
    {RPKIND_Float, true, {0.0f}},                       // 176 RadialBrightnessFalloff
    {RPKIND_Float, true, {2.0f}},                       // 177 RadialBrightnessFalloffPower
    {RPKIND_Float, true, {0.0f}},                       // 178 RadialBrightnessValue
    {RPKIND_Float, true, {0.1f}},                       // 179 VolFogCloudShadowLiftMin
    {RPKIND_Float, true, {1.0f}},                       // 180 AmbientLightCharacter
    {RPKIND_Float, true, {1.0f}},                       // 181 AmbientSpecularCharacter
    {RPKIND_Vector, false, {0.0f, 0.0f, 0.0f}},         // 182 CloudOffsetOverride
    {RPKIND_Float, true, {0.0f}},                       // 183 AmbSpecArtisticInfluence
    {RPKIND_Float, true, {3000.0f}},                    // 184 GustAmplitudeHighFreq
    {RPKIND_Vector, true, {2500.0f, 7500.0f, 0.0f}},    // 185 GustScaleRangeHighFreq
    {RPKIND_Float, true, {5.0f}},                       // 186 GustScaleAmountHighFreq
    {RPKIND_Float, true, {260.0f}},                     // 187 GustMapRotationHighFreq
    {RPKIND_Float, true, {1.0f}},                       // 188 VolFogCloudShadowSharpening
    {RPKIND_Float, true, {1.0f}},                       // 189 WaterAmbientSpecularStrength
    {RPKIND_Bool, true, {0.0f}},                        // 190 ForceDepthBlur
    {RPKIND_Float, true, {1.0f}},                       // 191 HdrTonemapContrastHighHdr
    {RPKIND_Float, true, {-1.2f}},                      // 192 CloudFrequencyPeak
    {RPKIND_Float, true, {1.2f}},                       // 193 CloudFrequencySpread
    {RPKIND_Float, true, {0.27f}},                      // 194 CloudBillowCoarse
    {RPKIND_Float, true, {1.0f}},                       // 195 CloudBillowFine
    {RPKIND_Bool, true, {1.0f}},                        // 196 DirectionalScreenSpaceShadows
    {RPKIND_Float, true, {1.0f}},                       // 197 CloudMultiScatterStrength
    {RPKIND_Float, true, {1.0f}},                       // 198 DirectionalScreenSpaceShadowsCharacterStrength
    {RPKIND_Float, true, {1.0f}},                       // 199 ClothWindFactor
    {RPKIND_Rgb, true, {1.0f, 0.948797f, 0.934337f}},   // 200 SunColor
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 201 MoonColor
    {RPKIND_Float, true, {0.5f}},                       // 202 VolFogRayleighScatterDesat
    {RPKIND_Float, true, {0.25f}},                      // 203 CloudOpacityAntialias
    {RPKIND_Float, true, {1.0f}},                       // 204 VolFogShadowGain
    {RPKIND_Float, true, {1.0f}},                       // 205 CloudContrastLow
    {RPKIND_Float, true, {1.0f}},                       // 206 CloudContrastHigh
    {RPKIND_Float, true, {0.0f}},                       // 207 CloudContrastMidPoint
    {RPKIND_Float, true, {0.0f}},                       // 208 SkyExposureBias
    {RPKIND_Float, true, {2.0f}},                       // 209 WaterExposureBias
    {RPKIND_Float, true, {0.4f}},                       // 210 ExposureDamping
    {RPKIND_Float, true, {1.0f}},                       // 211 CloudContrastTransition
    {RPKIND_Float, true, {-3.0f}},                      // 212 VolFogHorizonOcclusionAngleMin
    {RPKIND_Float, true, {3.0f}},                       // 213 VolFogHorizonOcclusionAngleMax
    {RPKIND_Float, true, {50.0f}},                      // 214 VolFogHorizonOcclusionRadiusBase
    {RPKIND_Float, true, {-10.0f}},                     // 215 SkyHorizonOcclusionAngleMin
    {RPKIND_Float, true, {10.0f}},                      // 216 SkyHorizonOcclusionAngleMax
    {RPKIND_Float, true, {1.0f}},                       // 217 CloudMieStrength
    {RPKIND_Float, true, {1.0f}},                       // 218 OceanShoalWaviness
    {RPKIND_Float, true, {800.0f}},                     // 219 OceanShoalVelocity
    {RPKIND_Float, true, {8.0f}},                       // 220 OceanShoalPeriod
    {RPKIND_Float, true, {200.0f}},                     // 221 OceanShoalHeight
    {RPKIND_Float, true, {4000.0f}},                    // 222 OceanShoalPeakInside
    {RPKIND_Float, true, {8000.0f}},                    // 223 OceanShoalPeakWidth
    {RPKIND_Float, true, {5000.0f}},                    // 224 OceanShoalPeakFalloff
    {RPKIND_Float, true, {1.0f}},                       // 225 OceanFoamAttack
    {RPKIND_Float, true, {2.0f}},                       // 226 OceanFoamDecay
    {RPKIND_Float, true, {150.0f}},                     // 227 OceanSwashHeight
    {RPKIND_Float, true, {16000.0f}},                   // 228 OceanShoalNoiseScale1
    {RPKIND_Float, true, {1400.0f}},                    // 229 OceanShoalNoiseDelay1
    {RPKIND_Float, true, {1500.0f}},                    // 230 OceanShoalNoiseScale2
    {RPKIND_Float, true, {150.0f}},                     // 231 OceanShoalNoiseDelay2
    {RPKIND_Float, true, {0.75f}},                      // 232 OceanShoalNoiseHeight
    {RPKIND_Float, true, {15000.0f}},                   // 233 OceanShoalShoreDelay
    {RPKIND_Float, true, {1200.0f}},                    // 234 OceanShoalShoreDelayFalloff
    {RPKIND_Vector, true, {0.0f, 0.0f, 0.0f}},          // 235 CloudBreakDirectionOverride
    {RPKIND_Float, true, {0.76f}},                      // 236 VolFogLocalPhase
    {RPKIND_Float, true, {0.0f}},                       // 237 SunLightZBias
    {RPKIND_Float, true, {1.0f}},                       // 238 CloudLightZBiasFraction
    {RPKIND_Float, false, {35000.0f}},                  // 239 CloudHeightBottom
    {RPKIND_Float, false, {75000.0f}},                  // 240 CloudHeightTop
    {RPKIND_Float, false, {3000.0f}},                   // 241 CloudFalloffLow
    {RPKIND_Float, false, {20000.0f}},                  // 242 CloudFalloffHigh
    {RPKIND_Vector, false, {-200.0f, -200.0f, 50.0f}},  // 243 CloudSpeed
    {RPKIND_Float, false, {0.067f}},                    // 244 CloudDensity
    {RPKIND_Float, false, {4.0f}},                      // 245 CloudHorizonDistKm
    {RPKIND_Float, false, {1.0f}},                      // 246 CloudHorizonSmooth
    {RPKIND_Float, false, {0.0f}},                      // 247 CloudHorizonDensityBias
    {RPKIND_Float, false, {0.0f}},                      // 248 CloudHorizonLightMin
    {RPKIND_Float, false, {0.0f}},                      // 249 CloudBreakPanOffset
    {RPKIND_Float, false, {0.0f}},                      // 250 CloudBreakTiltOffset
    {RPKIND_Float, false, {0.0f}},                      // 251 CloudBreakDensityBias
    {RPKIND_Float, false, {5.0f}},                      // 252 CloudBreakAngularHeight
    {RPKIND_Float, false, {1.0f}},                      // 253 CloudBreakSmooth
    {RPKIND_Float, false, {2.0f}},                      // 254 CloudBreakEccentricity
    {RPKIND_Float, false, {0.0f}},                      // 255 CloudBreakLightMin
    {RPKIND_Float, false, {8.0f}},                      // 256 CloudOpacity
    {RPKIND_Float, false, {0.85f}},                     // 257 CloudForwardScatter
    {RPKIND_Float, false, {-0.15f}},                    // 258 CloudBackscatter
    {RPKIND_Float, false, {0.0f}},                      // 259 CloudHighAlphaMin
    {RPKIND_Float, false, {0.0f}},                      // 260 CloudHighAlphaMax
    {RPKIND_Float, false, {0.25f}},                     // 261 CloudHighShadow
    {RPKIND_Rgb, false, {0.15f, 0.15f, 0.15f}},         // 262 CloudShadowColor
    {RPKIND_Float, false, {0.083f}},                    // 263 CloudShadowHeightFalloff
    {RPKIND_Float, false, {500000.0f}},                 // 264 CloudNoiseScale
    {RPKIND_Float, false, {0.5342f}},                   // 265 CloudNoiseSpeedCoarse
    {RPKIND_Float, false, {1.6549f}},                   // 266 CloudNoiseSpeedFine
    {RPKIND_Float, false, {1.9549f}},                   // 267 CloudNoiseSpeedMicro
    {RPKIND_Float, false, {50000.0f}},                  // 268 CloudHighScale
    {RPKIND_Float, false, {1.7f}},                      // 269 CloudHighSpeed
    {RPKIND_Float, true, {1.0f}},                       // 270 SkyLightZScale
    {RPKIND_Float, true, {1.0f}},                       // 271 CloudUnderlighting
    {RPKIND_Float, true, {0.0f}},                       // 272 VolFogHeightRelative
    {RPKIND_Float, true, {10.0f}},                      // 273 WaterSubsurfaceStrength
    {RPKIND_Float, true, {10.0f}},                      // 274 BloomMax
    {RPKIND_Float, true, {10.0f}},                      // 275 BloomMaxSky
    {RPKIND_Float, true, {1.0f}},                       // 276 VolFogParticleBrightness
    {RPKIND_Bool, true, {1.0f}},                        // 277 EnableAutomaticWaterlineWetness
    {RPKIND_Float, true, {0.9f}},                       // 278 VolFogParticleMultiForwardScatterStrength
    {RPKIND_Float, true, {0.1f}},                       // 279 VolFogParticleMultiBackScatterStrength
    {RPKIND_Float, true, {0.0f}},                       // 280 SunBlurMin
    {RPKIND_Float, true, {0.0f}},                       // 281 MoonBlurMin
    {RPKIND_Bool, true, {0.0f}},                        // 282 DisableDistortion
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 283 WhiteBalance
    {RPKIND_Float, true, {0.0f}},                       // 284 CloudBankAngle
    {RPKIND_Float, true, {0.0f}},                       // 285 CloudBankTilt
    {RPKIND_Float, true, {4.0f}},                       // 286 CloudBankTransition
    {RPKIND_Float, true, {0.0f}},                       // 287 CloudBankOffset
    {RPKIND_Float, true, {0.0f}},                       // 288 CloudBankDensityBias
    {RPKIND_Float, true, {1.0f}},                       // 289 WetnessPuddleFillRate
    {RPKIND_Float, false, {0.0f}},                      // 290 TerrainPomQuality
    {RPKIND_Float, false, {16.0f}},                     // 291 FurShellCountMax
    {RPKIND_Bool, true, {0.0f}},                        // 292 TerrainCloseupMode
    {RPKIND_Vector, false, {0.0f, 0.0f, 0.0f}},         // 293 ParticleWeatherColor
    {RPKIND_Rgb, true, {0.0f, 0.0f, 0.0f}},             // 294 OverlayColorNocturo
    {RPKIND_Float, true, {0.0f}},                       // 295 OverlayOpacityNocturo
    {RPKIND_Float, true, {0.0f}},                       // 296 DesatUi
    {RPKIND_Float, true, {1.0f}},                       // 297 LodAdjustActors
    {RPKIND_Float, true, {1.0f}},                       // 298 LodAdjustLights
    {RPKIND_Float, true, {1.0f}},                       // 299 ContrastScale
    {RPKIND_Float, true, {0.0f}},                       // 300 SwordGlintHdrBrightness
    {RPKIND_Float, true, {10.0f}},                      // 301 SwordGlintLightSize
    {RPKIND_Rgb, true, {1.0f, 1.0f, 1.0f}},             // 302 SwordGlintLightRgb
    {RPKIND_Float, true, {0.0f}},                       // 303 SwordGlintOffsetHorizontal
    {RPKIND_Float, true, {0.0f}},                       // 304 SwordGlintOffsetVertical
    {RPKIND_Float, true, {3.0f}},                       // 305 WaterCausticSpeed
    {RPKIND_Float, true, {50.0f}},                      // 306 WaterCausticSize
    {RPKIND_Float, true, {0.5f}},                       // 307 WaterCausticStrength
    {RPKIND_Float, true, {0.5f}},                       // 308 WaterCausticBias
    {RPKIND_Float, true, {750.0f}},                     // 309 WaterCausticDistanceFade
    {RPKIND_Float, true, {0.2f}},                       // 310 WaterCausticSharpness
    {RPKIND_Float, true, {0.5f}},                       // 311 WaterCausticChromaticAberration
    {RPKIND_Float, true, {1.0f}},                       // 312 StippleNearRadiusHorizontal
    {RPKIND_Float, true, {0.35f}},                      // 313 StippleNearRadiusVertical
    {RPKIND_Float, true, {0.1f}},                       // 314 WaveMeanSlope
    {RPKIND_Float, true, {0.4f}},                       // 315 OceanShoalNoiseHeight1
    {RPKIND_Float, true, {0.15f}},                      // 316 OceanShoalNoiseHeight2
    {RPKIND_Float, true, {1.0f}},                       // 317 OceanShoalNoiseDepth1
    {RPKIND_Float, true, {0.05f}},                      // 318 OceanShoalNoiseDepth2
    {RPKIND_Bool, true, {1.0f}},                        // 319 DofUse70mmFocalDistance
    {RPKIND_Bool, true, {0.0f}},                        // 320 DofHighQuality
    {RPKIND_Float, true, {14.0f}},                      // 321 OceanFoamBrightness
    {RPKIND_Float, true, {0.15f}},                      // 322 OceanFoamContrast
    {RPKIND_Float, true, {2.0f}},                       // 323 OceanFoamWeight1
    {RPKIND_Float, true, {2.0f}},                       // 324 OceanFoamWeight2
    {RPKIND_Float, true, {1.0f}},                       // 325 OceanFoamWeight3
    {RPKIND_Float, true, {1.45f}},                      // 326 OceanFoamScale1
    {RPKIND_Float, true, {1.0f}},                       // 327 OceanFoamScale2
    {RPKIND_Float, true, {0.255f}},                     // 328 OceanFoamScale3
    {RPKIND_Float, true, {14.0f}},                      // 329 RiverFoamBrightness
    {RPKIND_Float, true, {0.21f}},                      // 330 RiverFoamContrast
    {RPKIND_Float, true, {1.0f}},                       // 331 RiverFoamWeight1
    {RPKIND_Float, true, {1.0f}},                       // 332 RiverFoamWeight2
    {RPKIND_Float, true, {1.0f}},                       // 333 RiverFoamWeight3
    {RPKIND_Float, true, {1.43f}},                      // 334 RiverFoamScale1
    {RPKIND_Float, true, {1.0f}},                       // 335 RiverFoamScale2
    {RPKIND_Float, true, {0.255f}},                     // 336 RiverFoamScale3
    {RPKIND_Float, true, {1.0f}},                       // 337 MovieWipeAmount
    {RPKIND_Float, true, {0.025f}},                     // 338 MovieWipeTransitionWidth
    {RPKIND_Bool, true, {1.0f}},                        // 339 MovieWipeLeftToRight
    {RPKIND_Float, true, {1.0f}},                       // 340 EsmWaterBlur0
    {RPKIND_Float, true, {0.6f}},                       // 341 EsmWaterBlur1
    {RPKIND_Float, true, {0.5f}},                       // 342 EsmWaterBlur2
    {RPKIND_Float, true, {1.1f}},                       // 343 EsmWaterDarkening0
    {RPKIND_Float, true, {1.1f}},                       // 344 EsmWaterDarkening1
    {RPKIND_Float, true, {1.1f}},                       // 345 EsmWaterDarkening2
    {RPKIND_Float, true, {1.0f}},                       // 346 VolFogShadowDefault
    {RPKIND_Float, true, {0.0f}},                       // 347 LodDistanceMinInShadowMap
    {RPKIND_Float, true, {0.0f}},                       // 348 RimLightCharacterScaleNear
    {RPKIND_Float, true, {8.0f}},                       // 349 ScreenSpaceShadowHardWeight
    {RPKIND_Float, true, {1.0f}},                       // 350 ScreenSpaceShadowHardDecay
    {RPKIND_Float, true, {1.0f}},                       // 351 ScreenSpaceShadowContrast
    {RPKIND_Float, true, {0.0f}},                       // 352 LodIgnorePC
};
