// glfx 1
// Projected shadows: the device world flattens the geometry onto the ground;
// drawn as half-transparent black, without writing depth, a little in front
// of the ground it lies on.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;

technique Shadow
{
    pass P0
    {
        Lighting = false;
        TextureFactor = 0x80000000;
        ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = TFactor;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        DepthBias = -0.0002;
        CullMode = None;
    }
}
